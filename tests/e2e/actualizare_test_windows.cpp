// Whole updates driven by the installed service under Wine: its cycles start the detached guard
// from its copy in "garda", which stops the agent through its stop events, runs the signed
// installer, starts the agent again in the user's session, opens and closes the progress window,
// and records the end; rollbacks, the 24-hour hold and an agent that ignores the stop event.
//
// Wine runs everything in session 1 as one user: "as the session's user" is seen here as the
// session alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "tests/e2e/scena_windows.h"
#include "tests/suport/cerinte.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
namespace faza = actualizare::faza;

std::string SesiuneaMea() {
  DWORD s = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &s);
  return std::to_string(s);
}

// Whether a progress window (its class and title) was on this desktop while the object lived.
class FereastraVazuta {
 public:
  FereastraVazuta()
      : fir_([this](std::stop_token stop) {
          while (!stop.stop_requested() && !vazuta_) {
            vazuta_ = FindWindowW(L"TolvaneVadedarActualizare", L"Tolvane Zaruvid") != nullptr;
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  bool vazuta() const { return vazuta_; }

 private:
  std::atomic<bool> vazuta_{false};
  std::jthread fir_;
};

class ActualizareWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  }

  // Registers the service, whose first cycle runs at once, and waits for the guard's result.
  Stare actualizeaza(ScenaWindows& s, std::string_view rezultat) {
    const Rezultat r = s.ruleaza({"instaleaza"});
    EXPECT_EQ(r.cod, 0) << r.erori;
    // The first cycle, at the service's start, starts the guard.
    EXPECT_TRUE(AsteaptaPanaCand(
        [&] {
          const std::string acum = s.stare().Faza;
          return acum == faza::kInstaleaza || acum == rezultat;
        },
        60s))
        << s.stare().Faza << ": " << s.stare().Motiv << "\n"
        << s.jurnal();
    EXPECT_TRUE(s.asteaptaFaza(rezultat, 150s)) << s.stare().Faza << ": " << s.stare().Motiv << "\n"
                                                << s.jurnal();
    // The guard ends right after writing the state.
    EXPECT_TRUE(AsteaptaPanaCand([&] { return s.garzi().empty(); }, 10s));
    return s.stare();
  }

  void areRandul(const ScenaWindows& s, const std::string& rand) {
    EXPECT_NE(s.jurnal().find(rand), std::string::npos) << rand << "\n" << s.jurnal();
  }
};

// Run with the prefix's Program Files on a second drive, D: (scripts/wine_d.sh; the other cases
// keep C:): the installed service finds its data folder where the machine's Program Files is,
// through the environment the service manager gives it. Wine's D: is a Unix folder read as mode
// bits, so the rules of a real second volume's root are not shown here (the folder checks' SDDL
// table has that row).
TEST_F(ActualizareWindows, DeLa2014La2015PrinServiciu) {
  ScenaWindows s;
  ASSERT_TRUE(s.pf.starts_with("D:\\")) << s.pf << ": ctest runs this case in scripts/wine_d.sh";
  s.instalatoare(0);
  s.publica();
  s.porneste(R"({"ocupat": 1})");
  const int vechi = s.agent->proces().pid();
  Observator garda(s.garda());
  Observator ferestre(s.ferestre());
  FereastraVazuta fereastra;

  // The service's first cycle finds the agent busy; a minute later the next finds it idle.
  ASSERT_EQ(s.ruleaza({"instaleaza"}).cod, 0);
  ASSERT_TRUE(s.asteaptaFaza(faza::kAsteaptaLiber, 60s)) << s.stare().Motiv << "\n" << s.jurnal();
  EXPECT_EQ(s.stare().Motiv, "aștept: o cerere e în curs");
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(s.program, R"({"ocupat": 0})"));
  ASSERT_TRUE(s.asteaptaFaza(faza::kReusit, 150s)) << s.stare().Motiv << "\n" << s.jurnal();
  ASSERT_TRUE(AsteaptaPanaCand([&] { return s.garzi().empty(); }, 10s));

  const Stare st = s.stare();
  EXPECT_EQ(st.Motiv, "");
  EXPECT_EQ(st.Instalata, "2.0.15");
  // The old copy honoured its stop event and ended by itself.
  EXPECT_EQ(s.agent->proces().asteapta(5s), std::optional<int>(0));
  EXPECT_NE(s.agent->iesire().find("[agent] oprire"), std::string::npos) << s.agent->iesire();
  EXPECT_EQ(s.instalari(), "2.0.15 /S /ACTUALIZARE\n");

  // The guard ran detached from its copy in "garda", not from the service's file.
  EXPECT_TRUE(platforma::Exista(platforma::Alatura(s.garda(), "vidovurodore.exe")));
  std::size_t garzi = 0;
  const auto vazuteFerestre = ferestre.vazute();
  for (const auto& [pid, sesiune] : garda.vazute()) garzi += !vazuteFerestre.contains(pid);
  EXPECT_EQ(garzi, 1u);

  // The new copy runs in the user's session and answers with the new version.
  const SanatateAgent h = SanatateaAgentului();
  EXPECT_EQ(h.versiune, "2.0.15");
  EXPECT_EQ(h.sesiune, SesiuneaMea());
  const auto agenti = s.agenti();
  ASSERT_EQ(agenti.size(), 1u);
  EXPECT_NE(agenti[0], vechi);
  EXPECT_EQ(ProprietarulProcesului(agenti[0]), std::optional<unsigned>(std::stoul(SesiuneaMea())));

  areRandul(s, "[garda] încep 2.0.15 din setup.exe (întoarcere: \"setup.exe\")");
  areRandul(s, "[garda] bara rulează în [" + SesiuneaMea() +
                   "] (tunel conectat: false, portul la sesiunea \"" + SesiuneaMea() +
                   "\"), 1 procese");
  areRandul(s, "[garda] bara a ieșit curat");
  areRandul(s, "[garda] instalatorul a ieșit cu 0 (<nil>)");
  areRandul(s, "[garda] 2.0.15: reusit \n");

  // The progress window ran in the user's session, was shown on its desktop, and closes by
  // itself after the result.
  EXPECT_TRUE(fereastra.vazuta());
  EXPECT_TRUE(AsteaptaPanaCand([&] { return ProceseleDin(s.ferestre()).empty(); }, 30s));
  ASSERT_EQ(vazuteFerestre.size(), 1u);
  EXPECT_EQ(std::to_string(vazuteFerestre.begin()->second), SesiuneaMea());
  // Nothing of the program went to the drive the prefix was made with.
  EXPECT_FALSE(platforma::Exista("C:\\Program Files\\Tolvane Zaruvid"));
}

TEST_F(ActualizareWindows, InstalatorulCareEsueazaAduceInapoiVersiuneaVeche) {
  ScenaWindows s;
  s.instalatoare(1);
  s.publica();
  s.porneste(R"({"ocupat": 0})");

  const Stare st = actualizeaza(s, faza::kRevenit);
  EXPECT_EQ(st.Motiv, "instalatorul a ieșit cu codul 1");
  EXPECT_EQ(st.Instalata, "2.0.14");
  EXPECT_EQ(s.instalari(), "2.0.15 /S /ACTUALIZARE\n2.0.14 /S /ACTUALIZARE\n");
  const SanatateAgent h = SanatateaAgentului();
  EXPECT_EQ(h.versiune, "2.0.14");
  EXPECT_EQ(h.sesiune, SesiuneaMea());
  areRandul(s, "[garda] instalatorul a ieșit cu 1 (<nil>)");
}

TEST_F(ActualizareWindows, AgentulAgatatInDriverTineVersiuneaPeLoc24DeOre) {
  ScenaWindows s;
  s.instalatoare(2, "2.0.14");
  s.publica();
  s.porneste(R"({"ocupat": 0})");

  const Stare st = actualizeaza(s, faza::kBlocat);
  EXPECT_EQ(st.Motiv,
            "instalatorul a găsit agentul agățat în driver (codul 2); nimic nu s-a schimbat, "
            "reîncerc după repornirea calculatorului");
  EXPECT_EQ(st.Instalata, "2.0.14");
  EXPECT_EQ(s.instalari(), "2.0.14 /S /ACTUALIZARE\n");
  EXPECT_EQ(SanatateaAgentului().versiune, "2.0.14");

  // The next cycle holds the version back and starts no guard. It runs by hand with the service
  // stopped, rather than a minute later in the service.
  ASSERT_EQ(s.ruleaza({"opreste"}).cod, 0);
  ASSERT_EQ(s.ruleaza({"o-data"}).cod, 0);
  EXPECT_EQ(s.stare().Motiv, "agentul a fost agățat la ultima încercare; reîncerc după 24 de ore");
  EXPECT_EQ(s.stare().Faza, faza::kBlocat);
  EXPECT_TRUE(s.garzi().empty());
}

}  // namespace
}  // namespace e2e
