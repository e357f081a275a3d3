// The operators' words of the built program, which only read: "stare" as root from the state
// file and as `nobody` from the windows' copy, with the verdict as exit status; "diagnostic" on a
// healthy scene and with one fault at a time. Neither changes a byte of the data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "actualizare/inregistrari.h"
#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"
#include "tests/suport/stari.h"
#include "tests/suport/utilizator_nobody.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
namespace faza = actualizare::faza;
namespace fs = std::filesystem;

// Every file under `dir` with its bytes and time of change: what a reader must leave alone.
std::map<std::string, std::string> Instantaneu(const std::string& dir) {
  std::map<std::string, std::string> r;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(platforma::CaleDin(dir), ec)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    r[e.path().string()] =
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
        std::to_string(st.st_mode) +
        (e.is_regular_file() ? suport::CitesteFisierTest(e.path().string()) : "");
  }
  return r;
}

class StareCuvant : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
    VIDOVURODORE_CERE(::geteuid() == 0 && suport::UidNobody() != 0,
                      "needs root and the user nobody");
  }
  Rezultat ruleaza(std::vector<std::string> args, std::optional<unsigned> uid = std::nullopt) {
    auto r = Ruleaza(
        {CaleaVidovurodore(), std::move(args), "", {{"ProgramFiles", pf}}, "", "", uid}, 30s);
    EXPECT_TRUE(r);
    return r.value_or(Rezultat{});
  }
  suport::DirectorTemporar d;
  std::string pf = d.sub("pf");
  std::string dirDate = platforma::Alatura(pf, "Tolvane Zaruvid/vidovurodore");
  std::string caleStare = platforma::Alatura(dirDate, "stare.json");
};

TEST_F(StareCuvant, VerdictulCaRootSiCaNobody) {
  const platforma::Timp acum = platforma::Timp::Acum();
  Stare asteapta = suport::StareCuTinta(acum, faza::kAsteaptaLiber, "aștept: agentul e ocupat");
  asteapta.AsteaptaDeLa = acum.plus(-5min);

  struct Caz {
    const char* nume;
    std::optional<Stare> stare;  // nullopt: a damaged file (and copy)
    bool serviciu;
    int cod;
    const char* verdict;
    const char* rand;
  };
  const Caz cazuri[] = {
      {"masina noua fara serviciu", Stare{}, false, 1, "cere-om",
       "serviciul: neînregistrat, nu rulează\n"},
      {"la zi", suport::StareLaZi(acum), true, 0, "la-zi", "versiunea instalată: 2.0.15\n"},
      {"asteapta liber", asteapta, true, 3, "lucreaza",
       "faza: așteaptă ca agentul să fie liber; motiv: aștept: agentul e ocupat"},
      {"pachet refuzat",
       suport::StareCuTinta(acum, faza::kRefuzat, "pachet refuzat: SHA-256 diferit"), true, 1,
       "cere-om", "de făcut: publicați din nou pachetul versiunii 2.0.15"},
      {"stare stricata", std::nullopt, true, 1, "cere-om", "stare.json nu se poate citi: "},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    fs::remove_all(platforma::CaleDin(dirDate));
    ASSERT_TRUE(platforma::CreeazaDirector(dirDate, fs::perms(0755)));
    std::optional<ServiciuPornit> serviciu;
    if (c.serviciu) {
      auto s = ServiciuPornit::Ia(dirDate);
      ASSERT_TRUE(s) << s.error().text();
      serviciu.emplace(std::move(*s));
    }
    if (c.stare) {
      ASSERT_TRUE(actualizare::ScrieStarea(caleStare, *c.stare));
    } else {
      suport::ScrieFisierTest(caleStare, suport::kStareStricata);
      suport::ScrieFisierTest(actualizare::CaleVederii(caleStare), suport::kStareStricata);
    }
    const auto inainte = Instantaneu(pf);

    const Rezultat root = ruleaza({"stare"});
    EXPECT_EQ(root.cod, c.cod) << root.iesire << root.erori;
    EXPECT_NE(root.iesire.find("starea: " + caleStare + "\n"), std::string::npos) << root.iesire;
    EXPECT_NE(root.iesire.find(c.rand), std::string::npos) << root.iesire;

    // As on Windows, where a standard user may not read the data folder: the copy answers.
    ::chmod(caleStare.c_str(), 0600);
    const auto inchis = Instantaneu(pf);
    const Rezultat nobody = ruleaza({"stare"}, suport::UidNobody());
    EXPECT_EQ(nobody.cod, c.cod) << nobody.iesire << nobody.erori;
    EXPECT_NE(nobody.iesire.find("starea: " + actualizare::CaleVederii(caleStare) +
                                 " (copia ferestrelor"),
              std::string::npos)
        << nobody.iesire;
    EXPECT_NE(nobody.iesire.find(c.rand), std::string::npos) << nobody.iesire;

    const Rezultat json = ruleaza({"stare", "--json"}, suport::UidNobody());
    EXPECT_EQ(json.cod, c.cod);
    auto j = platforma::ParseazaJson(json.iesire);
    ASSERT_TRUE(j) << json.iesire;
    EXPECT_EQ((*j)["verdict"], c.verdict);
    EXPECT_EQ((*j)["cod"], c.cod);
    EXPECT_EQ((*j)["din_copie"], true);
    EXPECT_EQ((*j)["serviciu"]["ruleaza"], c.serviciu);
    if (c.stare) {
      EXPECT_EQ((*j)["instalata"], c.stare->Instalata);
      EXPECT_TRUE((*j)["retineri"].is_array());
    } else {
      EXPECT_TRUE(j->contains("eroare_stare"));
    }
    // Readers only: not a byte, a mode or a time changed, and no log file.
    EXPECT_EQ(Instantaneu(pf), inchis);
    ::chmod(caleStare.c_str(), 0644);
    EXPECT_EQ(Instantaneu(pf), inainte);
  }
}

TEST_F(StareCuvant, AlteCuvinte) {
  const Rezultat r = ruleaza({"stare", "--xml"});
  EXPECT_EQ(r.cod, 2);
  EXPECT_EQ(r.erori, "utilizare: vidovurodore stare [--json]\n");
  EXPECT_FALSE(platforma::Exista(dirDate));
}

class Diagnostic : public ::testing::Test, protected Scena {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate() && suport::UidNobody() != 0,
                      "needs root, the user nobody and the vidovurodore executable");
  }
  // One run, which must leave the data folder as it found it.
  Rezultat diagnostic(std::optional<unsigned> uid = std::nullopt) {
    const auto inainte = Instantaneu(dirDate);
    auto r = Ruleaza({CaleaVidovurodore(), {"diagnostic"}, "", {{"ProgramFiles", pf}}, "", "", uid},
                     60s);
    EXPECT_TRUE(r);
    EXPECT_EQ(Instantaneu(dirDate), inainte);
    return r.value_or(Rezultat{});
  }
  // The run fails on the line of `ce`, and on no line that does not begin with `grup` (a folder
  // that others may write also refuses the folders below it).
  void defect(const std::string& ce, const std::string& grup = "") {
    SCOPED_TRACE(ce);
    const Rezultat r = diagnostic();
    EXPECT_EQ(r.cod, 1) << r.iesire << r.erori;
    EXPECT_NE(r.iesire.find("\nPROBLEMĂ " + ce + ": "), std::string::npos) << r.iesire;
    std::istringstream in(r.iesire);
    for (std::string linie; std::getline(in, linie);) {
      if (linie.starts_with("OK ")) continue;
      EXPECT_TRUE(linie.starts_with("PROBLEMĂ " + (grup.empty() ? ce + ": " : grup))) << linie;
    }
  }
};

// A machine that a rollout holds: "diagnostic" names no target, as the cycle names none, and
// checks no package for it.
TEST_F(Diagnostic, LansareaInEtapeTineTintaCaCiclul) {
  auto serviciu = ServiciuPornit::Ia(dirDate);
  ASSERT_TRUE(serviciu) << serviciu.error().text();
  ManifestDeTest m;
  m.versiuni = {
      {"2.0.14", pachet14},
      {"2.0.15", pachet15, "setup.exe",
       R"({"inceput": ")" + platforma::Timp::Acum().plus(1h).rfc3339() + R"(", "ore": 24})"}};
  ASSERT_TRUE(PublicaManifest(server, m));
  porneste();
  const Rezultat r = diagnostic();
  EXPECT_EQ(r.cod, 0) << r.iesire << r.erori;
  EXPECT_NE(r.iesire.find("OK ținta: niciuna: lansarea în etape a versiunii 2.0.15 a ajuns la 0% "
                          "din calculatoare; aici vine de la "),
            std::string::npos)
      << r.iesire;
  EXPECT_EQ(r.iesire.find("pachetul țintei"), std::string::npos) << r.iesire;
}

TEST_F(Diagnostic, ScenaSanatoasaApoiCateUnDefect) {
  auto serviciu = ServiciuPornit::Ia(dirDate);
  ASSERT_TRUE(serviciu) << serviciu.error().text();
  publica(1, pachet15);
  porneste();  // busy: the cycle downloads and checks both packages, and waits
  ASSERT_EQ(oData().Faza, faza::kAsteaptaLiber) << jurnal();

  Rezultat r = diagnostic();
  EXPECT_EQ(r.cod, 0) << r.iesire << r.erori;
  for (const char* rand :
       {"OK serviciul: ", "OK folderul datelor: ", "OK agentul: ", "OK serverul de actualizări: ",
        "OK ținta: 2.0.15: ", "OK reîncercările: ", "OK pachetul țintei: ",
        "OK pachetul de întoarcere: "}) {
    EXPECT_NE(r.iesire.find(rand), std::string::npos) << rand << "\n" << r.iesire;
  }
  EXPECT_EQ(r.iesire.find("PROBLEMĂ"), std::string::npos) << r.iesire;

  // A standard user may not look at the packages (nor, here, at who holds the agent's port): said
  // as such, never as a fault of the machine.
  r = diagnostic(suport::UidNobody());
  EXPECT_EQ(r.cod, 1) << r.iesire << r.erori;
  EXPECT_NE(r.iesire.find("\nADMINISTRATOR pachetul țintei: "), std::string::npos) << r.iesire;
  EXPECT_EQ(r.iesire.find("PROBLEMĂ"), std::string::npos) << r.iesire;

  // A folder that others may write.
  ::chmod(dirDate.c_str(), 0757);
  defect("folderul datelor", "folderul ");
  ::chmod(dirDate.c_str(), 0755);

  // A package changed in its slot.
  const std::string pachet = descarcat("2.0.15");
  const std::string bun = suport::CitesteFisierTest(pachet);
  suport::ScrieFisierTest(pachet, bun + "x");
  defect("pachetul țintei");
  suport::ScrieFisierTest(pachet, bun);

  // A manifest signed by a key the program does not know.
  const std::string sig = platforma::Alatura(server, "manifest.json.sig");
  const std::string sigBuna = suport::CitesteFisierTest(sig);
  suport::ScrieFisierTest(
      sig,
      suport::SemnaturaB64(suport::GenereazaPereche(),
                           suport::CitesteFisierTest(platforma::Alatura(server, "manifest.json"))));
  defect("manifestul");
  suport::ScrieFisierTest(sig, sigBuna);

  agent.reset();
  defect("agentul");
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.14", R"({"ocupat": 1})"));
  auto a = AgentFals::Porneste(program);
  ASSERT_TRUE(a) << a.error().text();
  agent.emplace(std::move(*a));

  srv.reset();
  defect("serverul de actualizări");
}

}  // namespace
}  // namespace e2e
