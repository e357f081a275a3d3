// The guard's faults with real processes: the detached guard killed at each step of its
// transaction, a second guard beside a running one, a cycle while the guard runs, the service
// stopped meanwhile. Each case shows what is kept and what the next cycles do. The installers
// here wait at a chosen point until the test lets them go on, so no case waits for minutes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/liste.h"
#include "tests/suport/utilizator_nobody.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;
namespace faza = actualizare::faza;

std::string Citat(std::string_view t) {
  return "'" + std::string(t) + "'";  // the test's own paths and texts hold no quote
}

// How a test installer of the fake agent behaves.
struct Instalare {
  std::string versiune;      // written into the agent's "versiune.txt"
  int cod = 0;               // exit code
  bool asteapta = false;     // waits for "continua-<nume>" in the program folder
  bool scrieIntai = false;   // writes the version before waiting, not after
  std::string raspuns = "";  // a new "raspuns.json" for the agent, written with the version
};

// The installer's text: it marks its start with "pornit-<nume>", waits when asked (a minute at
// most, so a forgotten one ends by itself), installs and records its run like the harness's.
std::string TextInstalator(const std::string& program, const std::string& nume,
                           const Instalare& i) {
  std::string scrie = "printf '%s\\n' " + Citat(i.versiune) + " > versiune.txt || exit 98\n";
  if (!i.raspuns.empty()) scrie += "printf '%s' " + Citat(i.raspuns) + " > raspuns.json\n";
  std::string t =
      "#!/bin/sh\ncd " + Citat(program) + " || exit 97\n: > " + Citat("pornit-" + nume) + "\n";
  if (i.scrieIntai) t += scrie;
  if (i.asteapta) {
    t += "n=0\nwhile [ ! -e " + Citat("continua-" + nume) +
         " ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n";
  }
  if (!i.scrieIntai) t += scrie;
  t += "printf '%s\\n' " + Citat(nume + " ") + "\"$*\" >> instalari.txt\nexit " +
       std::to_string(i.cod) + "\n";
  return t;
}

// A staged update whose service runs, with installers of the test's choosing.
struct Tranzactie : Scena {
  Tranzactie(const Instalare& nou, const Instalare& vechi) {
    auto s = ServiciuPornit::Ia(dirDate);
    EXPECT_TRUE(s) << s.error().text();
    if (s) serviciu.emplace(std::move(*s));
    const auto* editor = &Semnare::Toata().editor;
    pachet14 =
        PachetDin(d.sub("pachete"), "vechi", TextInstalator(program, "2.0.14", vechi), editor);
    pachet15 = PachetDin(d.sub("pachete"), "nou", TextInstalator(program, "2.0.15", nou), editor);
    publica(1, pachet15);
    porneste(R"({"ocupat": 1})", suport::UidNobody());
  }
  ~Tranzactie() {
    // Installers left waiting end now instead of within their minute.
    lasa("2.0.14");
    lasa("2.0.15");
  }

  // A busy cycle, then an idle one that starts the guard.
  void pornesteGarda(std::string_view raspunsLiber = R"({"ocupat": 0})") {
    EXPECT_EQ(oData().Faza, faza::kAsteaptaLiber);
    EXPECT_TRUE(AgentFals::SchimbaRaspunsul(program, raspunsLiber));
    EXPECT_EQ(oData().Faza, faza::kInstaleaza);
  }
  bool asteaptaJurnalul(const std::string& rand) const {
    return AsteaptaPanaCand([&] { return jurnal().find(rand) != std::string::npos; }, 60s);
  }
  bool asteaptaPornirea(const std::string& v) const {
    return AsteaptaPanaCand([&] { return platforma::Exista(Alatura(program, "pornit-" + v)); },
                            60s);
  }
  void lasa(const std::string& v) const {
    suport::ScrieFisierTest(Alatura(program, "continua-" + v), "");
  }
  // Kills the guard as a crash would: its installer, if any, goes on, unless `cuInstalatorul`
  // (the guard's process group, which its installer shares).
  void omoaraGarda(bool cuInstalatorul = false) {
    // A child the guard has forked and not yet turned into the agent or its window still runs the
    // guard's program for a moment, longer on a loaded machine.
    std::vector<int> g;
    (void)AsteaptaPanaCand([&] { return (g = garzi()).size() == 1; }, 10s);
    ASSERT_EQ(g.size(), 1u) << jurnal();
    ASSERT_NE(getpgid(g[0]), getpgid(0));
    kill(cuInstalatorul ? -getpgid(g[0]) : g[0], SIGKILL);
    ASSERT_TRUE(AsteaptaPanaCand([&] { return garzi().empty(); }, 10s));
  }
  // As if the cycle's last record were more than 15 minutes old.
  void imbatraesteStarea() {
    const std::string cale = Alatura(dirDate, "stare.json");
    auto s = actualizare::CitesteStarea(cale);
    ASSERT_TRUE(s);
    s->La = s->La.plus(-16min);
    ASSERT_TRUE(actualizare::ScrieStarea(cale, *s));
  }
  // The guard that a cycle started has ended and recorded its result.
  Stare rezultatulGarzii() {
    EXPECT_TRUE(AsteaptaPanaCand([&] { return stare().Faza != faza::kInstaleaza; }, 120s))
        << jurnal();
    EXPECT_TRUE(AsteaptaPanaCand([&] { return garzi().empty(); }, 10s));
    return stare();
  }
  // Both packages that the guard and a rollback rely on are still the published ones.
  void pacheteIntacte() const {
    EXPECT_EQ(suport::CitesteFisierTest(descarcat("2.0.15")), suport::CitesteFisierTest(pachet15));
    EXPECT_EQ(suport::CitesteFisierTest(descarcat("2.0.14")), suport::CitesteFisierTest(pachet14));
  }
  std::string garda() const { return Alatura(dirDate, "garda"); }
  std::vector<int> garzi() const {
    return suport::Fara(ProceseleDin(garda()), ProceseleDin(Alatura(garda(), "fereastra")));
  }
  std::vector<int> agenti() const {
    return suport::Fara(ProceseleDin(program), ProceseleDin(dirDate));
  }
  std::string versiuneaInstalata() const {
    return suport::CitesteFisierTest(Alatura(program, "versiune.txt"));
  }
  std::string instalari() const {
    return platforma::CitesteFisier(Alatura(program, "instalari.txt")).value_or("");
  }
  // A cycle within the 15 minutes of "instaleaza" leaves the state file as it is, byte for byte.
  void cicluInDoparte() {
    const std::string inainte = suport::CitesteFisierTest(Alatura(dirDate, "stare.json"));
    oData();
    EXPECT_EQ(suport::CitesteFisierTest(Alatura(dirDate, "stare.json")), inainte);
  }

  std::optional<ServiciuPornit> serviciu;
};

class DefecteGarda : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
    VIDOVURODORE_CERE(suport::UidNobody() != 0, "needs the user nobody");
  }
};

// Killed while asking the agent to stop (the agent ignores the request): nothing changed, the
// agent runs on; after 15 minutes a cycle starts a new guard that completes the update.
TEST_F(DefecteGarda, OmorataInainteDeOprireaAgentului) {
  Tranzactie t({"2.0.15"}, {"2.0.14"});
  const int agent = t.agent->proces().pid();
  t.pornesteGarda(R"({"ocupat": 0, "ignora_oprirea": true})");
  ASSERT_TRUE(t.asteaptaJurnalul("[garda] bara rulează în")) << t.jurnal();
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return t.agent->iesire().find("oprire ignorata") != std::string::npos; }, 10s));
  t.omoaraGarda();

  EXPECT_TRUE(t.agent->proces().traieste());
  EXPECT_EQ(t.versiuneaInstalata(), "2.0.14\n");
  EXPECT_EQ(t.stare().Faza, faza::kInstaleaza);
  t.pacheteIntacte();
  t.cicluInDoparte();
  EXPECT_TRUE(t.garzi().empty());

  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(t.program, R"({"ocupat": 0})"));
  t.imbatraesteStarea();
  EXPECT_EQ(t.oData().Faza, faza::kInstaleaza);
  const Stare s = t.rezultatulGarzii();
  EXPECT_EQ(s.Faza, faza::kReusit) << s.Motiv;
  EXPECT_EQ(t.agent->proces().asteapta(5s), 0);
  EXPECT_EQ(SanatateaAgentului().versiune, "2.0.15");
  EXPECT_NE(t.agenti(), std::vector<int>{agent});
}

// Killed after the agent stopped, its installer killed with it before it changed anything: the
// agent stays stopped. After 15 minutes a cycle finds no agent running, so the new guard
// installs without stopping or restarting anything: the update succeeds and the agent stays
// stopped until the user's session starts it again.
TEST_F(DefecteGarda, OmorataDupaOprireaAgentului) {
  Tranzactie t({"2.0.15", 0, true}, {"2.0.14"});
  t.pornesteGarda();
  ASSERT_TRUE(t.asteaptaPornirea("2.0.15")) << t.jurnal();
  EXPECT_EQ(t.agent->proces().asteapta(5s), 0) << "the agent stopped on request";
  t.omoaraGarda(true);
  EXPECT_EQ(t.versiuneaInstalata(), "2.0.14\n");
  EXPECT_TRUE(t.agenti().empty());
  EXPECT_EQ(t.stare().Faza, faza::kInstaleaza);
  t.pacheteIntacte();
  t.cicluInDoparte();

  t.lasa("2.0.15");
  t.imbatraesteStarea();
  EXPECT_EQ(t.oData().Faza, faza::kInstaleaza);
  const Stare s = t.rezultatulGarzii();
  EXPECT_EQ(s.Faza, faza::kReusit) << s.Motiv;
  EXPECT_EQ(t.versiuneaInstalata(), "2.0.15\n");
  EXPECT_TRUE(t.agenti().empty()) << "nothing restarts the agent";
}

// Killed while its installer runs; the installer finishes on its own. The new version is on
// disk, the agent stopped, the state still "instaleaza". After 15 minutes the cycle cannot ask
// the stopped agent for its version, so it installs the same version again and records
// "reusit"; the agent stays stopped.
TEST_F(DefecteGarda, OmorataInTimpulInstalarii) {
  Tranzactie t({"2.0.15", 0, true, true}, {"2.0.14"});
  t.pornesteGarda();
  ASSERT_TRUE(t.asteaptaPornirea("2.0.15")) << t.jurnal();
  t.omoaraGarda();
  t.lasa("2.0.15");
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !t.instalari().empty(); }, 10s));
  EXPECT_EQ(t.versiuneaInstalata(), "2.0.15\n");
  EXPECT_TRUE(t.agenti().empty());
  EXPECT_EQ(t.stare().Faza, faza::kInstaleaza);
  t.pacheteIntacte();
  t.cicluInDoparte();

  t.imbatraesteStarea();
  EXPECT_EQ(t.oData().Faza, faza::kInstaleaza);
  const Stare s = t.rezultatulGarzii();
  EXPECT_EQ(s.Faza, faza::kReusit) << s.Motiv;
  EXPECT_EQ(t.instalari(), "2.0.15 /S /ACTUALIZARE\n2.0.15 /S /ACTUALIZARE\n");
  EXPECT_TRUE(t.agenti().empty()) << "nothing restarts the agent";
}

// Killed during the health wait (the new agent does not answer yet): the new version runs but
// nothing is recorded. Once it answers, the first cycle after 15 minutes sees it installed,
// finds no target and clears the phase: the update stands, with no "reusit" and no failure.
TEST_F(DefecteGarda, OmorataInAsteptareaSanatatii) {
  Tranzactie t({"2.0.15", 0, false, false, R"({"defecte": {"/api/health": {"stare": 500}}})"},
               {"2.0.14"});
  t.pornesteGarda();
  ASSERT_TRUE(t.asteaptaJurnalul("[garda] instalatorul a ieșit cu 0 (<nil>)")) << t.jurnal();
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !t.agenti().empty(); }, 30s));
  t.omoaraGarda();
  EXPECT_EQ(t.stare().Faza, faza::kInstaleaza);
  t.pacheteIntacte();
  t.cicluInDoparte();

  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(t.program, R"({"ocupat": 0})"));
  t.imbatraesteStarea();
  const Stare s = t.oData();
  EXPECT_EQ(s.Instalata, "2.0.15");
  EXPECT_EQ(s.Faza, "");
  EXPECT_EQ(s.Tinta, "");
  EXPECT_TRUE(s.Incercari.empty());
  EXPECT_TRUE(t.garzi().empty());
}

// Killed during the rollback (the new installer failed, the old one is running and finishes on
// its own): the old version is back, the agent stopped, and no failure was recorded. After 15
// minutes the cycle tries the same version again as a first attempt: this time the rollback
// completes and "revenit" counts one failure.
TEST_F(DefecteGarda, OmorataInTimpulIntoarcerii) {
  Tranzactie t({"2.0.15", 1}, {"2.0.14", 0, true});
  t.pornesteGarda();
  ASSERT_TRUE(t.asteaptaPornirea("2.0.14")) << t.jurnal();
  t.omoaraGarda();
  t.lasa("2.0.14");
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return t.instalari() == "2.0.15 /S /ACTUALIZARE\n2.0.14 /S /ACTUALIZARE\n"; }, 10s));
  EXPECT_EQ(t.versiuneaInstalata(), "2.0.14\n");
  EXPECT_TRUE(t.agenti().empty());
  const Stare dupa = t.stare();
  EXPECT_EQ(dupa.Faza, faza::kInstaleaza);
  EXPECT_TRUE(dupa.Incercari.empty());
  t.pacheteIntacte();
  t.cicluInDoparte();

  t.imbatraesteStarea();
  EXPECT_EQ(t.oData().Faza, faza::kInstaleaza);
  const Stare s = t.rezultatulGarzii();
  EXPECT_EQ(s.Faza, faza::kRevenit) << s.Motiv;
  EXPECT_EQ(s.Incercari.at("2.0.15"), 1);
  t.pacheteIntacte();
}

// A second guard started by hand while the first waits in its installer, a cycle meanwhile, and
// the service stopped meanwhile. Nothing keeps two guards apart but the cycle's 15 minutes: the
// second finds the agent already stopped and runs the installer a second time beside the first.
// The installer's contract has the service running again after it; here the test takes the
// service's lock back once the installers end, and both guards record "reusit" in turn.
TEST_F(DefecteGarda, ADouaGardaUnCiclusiServiciulOpritInTimpulGarzii) {
  Tranzactie t({"2.0.15", 0, true}, {"2.0.14"});
  t.pornesteGarda();
  ASSERT_TRUE(t.asteaptaPornirea("2.0.15")) << t.jurnal();
  const auto intai = t.garzi();
  ASSERT_EQ(intai.size(), 1u);

  t.cicluInDoparte();
  EXPECT_EQ(t.garzi(), intai) << "a cycle within 15 minutes starts no guard";

  platforma::StergeFisier(Alatura(t.program, "pornit-2.0.15"));
  auto a2 =
      Proces::Porneste({.exe = Alatura(t.garda(), "vidovurodore"),
                        .args = {"garda", "2.0.15", t.descarcat("2.0.15"), t.descarcat("2.0.14")},
                        .dir = t.garda(),
                        .mediu = {{"ProgramFiles", t.pf}}});
  ASSERT_TRUE(a2) << a2.error().text();
  ASSERT_TRUE(t.asteaptaPornirea("2.0.15")) << t.jurnal();
  EXPECT_EQ(t.garzi().size(), 2u);

  t.serviciu.reset();  // the service stops while the guards wait
  t.lasa("2.0.15");
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return t.instalari() == "2.0.15 /S /ACTUALIZARE\n2.0.15 /S /ACTUALIZARE\n"; }, 30s));
  auto s = ServiciuPornit::Ia(t.dirDate);
  ASSERT_TRUE(s);
  t.serviciu.emplace(std::move(*s));
  EXPECT_EQ(a2->asteapta(60s), 0) << t.jurnal();
  const Stare rez = t.rezultatulGarzii();
  EXPECT_EQ(rez.Faza, faza::kReusit) << rez.Motiv;
  EXPECT_EQ(rez.Instalata, "2.0.15");
  t.pacheteIntacte();
}

}  // namespace
}  // namespace e2e
