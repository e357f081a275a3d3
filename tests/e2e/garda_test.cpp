// Whole updates on loopback: "o-data" cycles start the detached guard, which stops the agent,
// runs the signed installer, starts the agent again as the session's user and records the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/liste.h"
#include "tests/suport/utilizator_nobody.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;

// Everything that ran from a folder while the object lived, with its owner.
class Observator {
 public:
  explicit Observator(std::string folder)
      : fir_([this, folder = std::move(folder)](std::stop_token stop) {
          while (!stop.stop_requested()) {
            for (const int pid : ProceseleDin(folder)) {
              const auto uid = ProprietarulProcesului(pid);
              std::lock_guard l(m_);
              if (uid) vazute_.emplace(pid, *uid);
            }
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  std::map<int, unsigned> vazute() {
    std::lock_guard l(m_);
    return vazute_;
  }

 private:
  std::mutex m_;
  std::map<int, unsigned> vazute_;
  std::jthread fir_;
};

// A staged update whose data folder the updater's service is running for.
struct Actualizare : Scena {
  Actualizare() {
    auto s = ServiciuPornit::Ia(dirDate);
    EXPECT_TRUE(s) << s.error().text();
    if (s) serviciu.emplace(std::move(*s));
  }

  // A busy cycle, then an idle one that starts the guard; returns the state the guard wrote.
  Stare actualizeaza(std::string_view raspunsLiber = R"({"ocupat": 0})") {
    Stare s = oData();
    EXPECT_EQ(s.Faza, actualizare::faza::kAsteaptaLiber) << s.Motiv;
    EXPECT_TRUE(AgentFals::SchimbaRaspunsul(program, raspunsLiber));
    s = oData();
    EXPECT_EQ(s.Faza, actualizare::faza::kInstaleaza) << s.Motiv;
    EXPECT_TRUE(
        AsteaptaPanaCand([&] { return stare().Faza != actualizare::faza::kInstaleaza; }, 150s))
        << jurnal();
    // The guard ends right after writing the state.
    EXPECT_TRUE(AsteaptaPanaCand([&] { return garzi().empty(); }, 10s));
    return stare();
  }
  std::string garda() const { return platforma::Alatura(dirDate, "garda"); }
  std::string ferestre() const { return platforma::Alatura(garda(), "fereastra"); }
  // The guard processes: those run from "garda" but not from the windows' folder inside it.
  std::vector<int> garzi() const {
    return suport::Fara(ProceseleDin(garda()), ProceseleDin(ferestre()));
  }
  // The agent's processes: run from the program folder but not from the data folder inside it.
  std::vector<int> agenti() const {
    return suport::Fara(ProceseleDin(program), ProceseleDin(dirDate));
  }
  std::string instalari() const {
    return platforma::CitesteFisier(platforma::Alatura(program, "instalari.txt")).value_or("");
  }
  void areRandul(const std::string& rand) const {
    EXPECT_NE(jurnal().find(rand), std::string::npos) << rand << "\n" << jurnal();
  }

  const unsigned nobody = suport::UidNobody();
  std::optional<ServiciuPornit> serviciu;
};

class GardaPeMasina : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
    VIDOVURODORE_CERE(suport::UidNobody() != 0, "needs the user nobody");
  }
};

TEST_F(GardaPeMasina, DeLa2014La2015InSesiuneaUtilizatorului) {
  Actualizare t;
  t.instalatoareleAgentului(0);
  t.publica(1, t.pachet15);
  t.porneste(R"({"ocupat": 1})", t.nobody);
  const int vechi = t.agent->proces().pid();
  Observator ferestreVazute(t.ferestre());

  const Stare s = t.actualizeaza();
  EXPECT_EQ(s.Faza, actualizare::faza::kReusit) << s.Motiv;
  EXPECT_EQ(s.Motiv, "");
  EXPECT_EQ(s.Instalata, "2.0.15");
  EXPECT_EQ(t.agent->proces().asteapta(5s), 0) << "the old copy honours the stop request";
  EXPECT_EQ(t.instalari(), "2.0.15 /S /ACTUALIZARE\n");

  // The new copy runs as the session's user and answers with the new version.
  const SanatateAgent h = SanatateaAgentului();
  EXPECT_EQ(h.versiune, "2.0.15");
  EXPECT_EQ(h.sesiune, std::to_string(t.nobody));
  const auto agenti = t.agenti();
  ASSERT_EQ(agenti.size(), 1u);
  EXPECT_NE(agenti[0], vechi);
  EXPECT_EQ(ProprietarulProcesului(agenti[0]), t.nobody);

  t.areRandul("[garda] încep 2.0.15 din setup.exe (întoarcere: \"setup.exe\")");
  t.areRandul("[garda] bara rulează în [" + std::to_string(t.nobody) +
              "] (tunel conectat: false, portul la sesiunea \"" + std::to_string(t.nobody) +
              "\"), 1 procese");
  t.areRandul("[garda] bara a ieșit curat");
  t.areRandul("[garda] instalatorul a ieșit cu 0 (<nil>)");
  t.areRandul("[garda] 2.0.15: reusit \n");

  // The window ran in the user's session and closes by itself once it has shown the result.
  EXPECT_TRUE(AsteaptaPanaCand([&] { return ProceseleDin(t.ferestre()).empty(); }, 30s));
  const auto vazute = ferestreVazute.vazute();
  ASSERT_EQ(vazute.size(), 1u);
  EXPECT_EQ(vazute.begin()->second, t.nobody);

  const Stare urmator = t.oData();
  EXPECT_EQ(urmator.Faza, actualizare::faza::kReusit);
  EXPECT_EQ(urmator.Instalata, "2.0.15");
}

TEST_F(GardaPeMasina, InstalatorulCareEsueaza) {
  struct Caz {
    int cod;
    const char* scrie;  // what the failing installer leaves installed
    const char* faza;
    const char* motiv;
    const char* instalari;
    const char* urmatorul;  // the next cycle's reason
  };
  const Caz cazuri[] = {
      {1, "2.0.15", actualizare::faza::kRevenit, "instalatorul a ieșit cu codul 1",
       "2.0.15 /S /ACTUALIZARE\n2.0.14 /S /ACTUALIZARE\n",
       "un eșec pe 2.0.15 în ultimele 24 de ore"},
      {2, "2.0.14", actualizare::faza::kBlocat,
       "instalatorul a găsit agentul agățat în driver (codul 2); nimic nu s-a schimbat, reîncerc "
       "după repornirea calculatorului",
       "2.0.14 /S /ACTUALIZARE\n",
       "agentul a fost agățat la ultima încercare; reîncerc după 24 de ore"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cod);
    Actualizare t;
    t.instalatoareleAgentului(c.cod, c.scrie);
    t.publica(1, t.pachet15);
    t.porneste(R"({"ocupat": 1})", t.nobody);

    const Stare s = t.actualizeaza();
    EXPECT_EQ(s.Faza, c.faza);
    EXPECT_EQ(s.Motiv, c.motiv);
    EXPECT_EQ(s.Instalata, "2.0.14");
    EXPECT_EQ(t.instalari(), c.instalari);
    // The old version runs again in the user's session.
    const SanatateAgent h = SanatateaAgentului();
    EXPECT_EQ(h.versiune, "2.0.14");
    EXPECT_EQ(h.sesiune, std::to_string(t.nobody));

    // The retry policy holds the next cycle back: no guard is started.
    const Stare urmator = t.oData();
    EXPECT_EQ(urmator.Motiv, c.urmatorul);
    EXPECT_TRUE(t.garzi().empty());
  }
}

TEST_F(GardaPeMasina, AgentulDoarInSesiunea0NuEOpritNiciRepornit) {
  Actualizare t;
  t.instalatoareleAgentului(0);
  t.publica(1, t.pachet15);
  t.porneste(R"({"ocupat": 1})");
  const int vechi = t.agent->proces().pid();

  const Stare s = t.actualizeaza();
  EXPECT_EQ(s.Faza, actualizare::faza::kReusit) << s.Motiv;
  EXPECT_EQ(t.instalari(), "2.0.15 /S /ACTUALIZARE\n");
  // Health came from the installed executable; the running copy is the one from before.
  EXPECT_TRUE(t.agent->proces().traieste());
  EXPECT_EQ(t.agenti(), std::vector<int>{vechi});
  EXPECT_EQ(SanatateaAgentului().versiune, "2.0.14");
  // No window's folder: only the windows' copy of the state is there.
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(t.ferestre(), "1")));
  t.areRandul(
      "[garda] bara rulează în [] (tunel conectat: false, portul la sesiunea \"\"), 1 procese");
}

}  // namespace
}  // namespace e2e
