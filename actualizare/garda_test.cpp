// Tests of the guard transaction, its health wait and the recording of its outcome.
#include "actualizare/garda.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "actualizare/sistem.h"
#include "actualizare/stare.h"
#include "tests/suport/director_temporar.h"

namespace platforma {
static void PrintTo(const Timp& t, std::ostream* o) {
  *o << t.rfc3339();
}
}  // namespace platforma

namespace actualizare {

static void PrintTo(const Rezultat& r, std::ostream* o) {
  *o << "{Faza: \"" << r.Faza << "\", Motiv: \"" << r.Motiv << "\"}";
}
static void PrintTo(const Stare& s, std::ostream* o) {
  *o << SerializeazaStarea(s);
}

namespace {

using namespace std::chrono_literals;
using platforma::Esec;

const Timp kInceput = Timp::DinUnix(1'750'000'000, 250'000'000, 10800);

// A fake time that moves only when the guard pauses. A pause may be made to last longer, as
// when the machine sleeps during it.
struct TimpFals {
  Timp acum = kInceput;
  std::vector<Durata> pauze;
  std::map<std::size_t, Durata> somn;  // pause index → how long it really lasts

  Ceas ceas() {
    return [this] { return acum; };
  }
  Pauza pauza() {
    return [this](Durata d) {
      // A wait whose deadline runs away would otherwise hang the test.
      if (pauze.size() > 10'000) throw std::runtime_error("așteptarea nu se mai termină");
      const auto s = somn.find(pauze.size());
      pauze.push_back(d);
      acum = acum.plus(s == somn.end() ? d : s->second);
    };
  }
};

// A machine whose answers the test sets, and which records every call it receives. Health
// answers are given in order, the last one repeated; after a rollback the old ones serve.
class SistemFals : public Sistem {
 public:
  explicit SistemFals(const TimpFals& timp) : timp_(timp) {}

  Poate<void> verificare;
  Poate<Rulare> rulare =
      Rulare{.AgentPornit = true, .TunelConectat = true, .Unde = {"1", "3"}, .Servea = "1"};
  Poate<void> oprire;
  Poate<void> vechi;
  Poate<std::int64_t> instalare = 0;
  Poate<void> intoarcere;
  Poate<void> pornire;
  std::vector<Poate<Sanatate>> sanatateNoua{Sanatate{"2.0.15", true, "1"}};
  std::vector<Poate<Sanatate>> sanatateVeche{Sanatate{"2.0.14", true, "1"}};

  std::vector<std::string> apeluri;
  std::vector<Rulare> rulariPrimite;
  std::vector<Timp> sondariLa;

  Poate<Rulare> CeRuleaza() override { return inregistreaza("CeRuleaza", rulare); }
  Poate<std::int64_t> Instaleaza() override { return inregistreaza("Instaleaza", instalare); }
  Poate<void> Intoarce() override {
    intors_ = true;
    return inregistreaza("Intoarce", intoarcere);
  }
  Poate<void> OpresteAgentul(const Rulare& r) override {
    rulariPrimite.push_back(r);
    return inregistreaza("OpresteAgentul", oprire);
  }
  Poate<void> PastreazaVechiul() override { return inregistreaza("PastreazaVechiul", vechi); }
  Poate<void> PornesteAgentul(const Rulare& r) override {
    rulariPrimite.push_back(r);
    return inregistreaza("PornesteAgentul", pornire);
  }
  Poate<Sanatate> SanatateaAgentului() override {
    sondariLa.push_back(timp_.acum);
    auto& raspunsuri = intors_ ? sanatateVeche : sanatateNoua;
    const std::size_t i = intors_ ? sondariVechi_++ : sondariNoi_++;
    if (raspunsuri.empty()) return inregistreaza("Sanatate", Poate<Sanatate>(Sanatate{}));
    return inregistreaza("Sanatate", raspunsuri[std::min(i, raspunsuri.size() - 1)]);
  }
  Poate<void> VerificaPachetul() override { return inregistreaza("VerificaPachetul", verificare); }

  // The calls, runs of the same call written once with their count: "Sanatate x37".
  std::vector<std::string> apeluriComprimate() const {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < apeluri.size();) {
      std::size_t j = i;
      while (j < apeluri.size() && apeluri[j] == apeluri[i]) ++j;
      r.push_back(j - i == 1 ? apeluri[i] : apeluri[i] + " x" + std::to_string(j - i));
      i = j;
    }
    return r;
  }

 private:
  template <class T>
  T inregistreaza(const char* nume, const T& rezultat) {
    apeluri.push_back(nume);
    return rezultat;
  }

  const TimpFals& timp_;
  bool intors_ = false;
  std::size_t sondariNoi_ = 0;
  std::size_t sondariVechi_ = 0;
};

constexpr char kNimicSchimbat[] =
    "; nimic nu s-a schimbat, reîncerc după repornirea calculatorului";
constexpr char kTermen[] = "versiunea nouă nu a răspuns corect în 3 minute (";

struct CazGarda {
  std::string nume;
  std::function<void(SistemFals&)> pregateste;
  Rezultat asteptat;
  std::vector<std::string> apeluri;
};

TEST(Garda, FiecareDrumAlTranzactiei) {
  const std::vector<std::string> panaLaInstalare = {
      "VerificaPachetul", "CeRuleaza", "OpresteAgentul", "PastreazaVechiul", "Instaleaza"};
  const auto dupa = [&](std::vector<std::string> rest) {
    std::vector<std::string> r = panaLaInstalare;
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
  };
  const Rulare faraAgent{};

  const std::vector<CazGarda> cazuri = {
      {"pachetul nu mai trece verificarea",
       [](SistemFals& s) { s.verificare = Esec("SHA-256 diferit"); },
       {faza::kRefuzat, "pachetul nu mai trece verificarea înainte de rulare: SHA-256 diferit"},
       {"VerificaPachetul"}},
      {"procesele nu se pot lista",
       [](SistemFals& s) { s.rulare = Esec("instantaneul proceselor a eșuat"); },
       {faza::kBlocat, "nu s-a putut afla unde rulează agentul: instantaneul proceselor a eșuat"},
       {"VerificaPachetul", "CeRuleaza"}},
      {"agentul nu se închide și nu e repornit",
       [](SistemFals& s) { s.oprire = Esec("sesiunea 3 nu s-a oprit"); },
       {faza::kBlocat,
        std::string("agentul nu s-a închis (sesiunea 3 nu s-a oprit)") + kNimicSchimbat},
       {"VerificaPachetul", "CeRuleaza", "OpresteAgentul"}},
      {"copia veche lipsește, agentul e repornit",
       [](SistemFals& s) { s.vechi = Esec("pachetul vechi s-a schimbat"); },
       {faza::kBlocat, "copia pentru întoarcere nu s-a putut face: pachetul vechi s-a schimbat"},
       {"VerificaPachetul", "CeRuleaza", "OpresteAgentul", "PastreazaVechiul", "PornesteAgentul"}},
      {"codul 2 fără eroare: agățat în driver, agentul e repornit",
       [](SistemFals& s) { s.instalare = 2; },
       {faza::kBlocat,
        std::string("instalatorul a găsit agentul agățat în driver (codul 2)") + kNimicSchimbat},
       dupa({"PornesteAgentul"})},
      {"instalat și sănătos",
       [](SistemFals&) {},
       {faza::kReusit, ""},
       dupa({"PornesteAgentul", "Sanatate"})},
      {"rezultatul repornirii nu contează",
       [](SistemFals& s) { s.pornire = Esec("sesiunea 3 fără utilizator"); },
       {faza::kReusit, ""},
       dupa({"PornesteAgentul", "Sanatate"})},
      {"codul 1: întoarcere fără repornire înainte",
       [](SistemFals& s) { s.instalare = 1; },
       {faza::kRevenit, "instalatorul a ieșit cu codul 1"},
       dupa({"Intoarce", "PornesteAgentul", "Sanatate"})},
      // The interface carries a code or an error: a code 2 that came with an error arrives as
      // the error, and must roll back rather than report a hung driver.
      {"eroare la instalare, oricare ar fi fost codul",
       [](SistemFals& s) { s.instalare = Esec("a depășit 10 minute"); },
       {faza::kRevenit, "instalatorul nu a rulat: a depășit 10 minute"},
       dupa({"Intoarce", "PornesteAgentul", "Sanatate"})},
      {"întoarcerea eșuează",
       [](SistemFals& s) {
         s.instalare = 1;
         s.intoarcere = Esec("instalatorul vechi a ieșit cu codul 5");
       },
       {faza::kEsuat,
        "instalatorul a ieșit cu codul 1; întoarcerea la versiunea veche a eșuat: instalatorul "
        "vechi a ieșit cu codul 5"},
       dupa({"Intoarce"})},
      {"noua răspunde cu versiunea veche, cea veche revine",
       [](SistemFals& s) {
         s.sanatateNoua = {Sanatate{"2.0.14", true, "1"}};
       },
       {faza::kRevenit, std::string(kTermen) + "răspunde versiunea 2.0.14)"},
       dupa({"PornesteAgentul", "Sanatate x37", "Intoarce", "PornesteAgentul", "Sanatate"})},
      {"nici noua, nici veche nu răspund",
       [](SistemFals& s) {
         s.sanatateNoua = {Sanatate{}};
         s.sanatateVeche = {Esec("conexiune refuzată")};
       },
       {faza::kEsuat,
        std::string(kTermen) + "agentul nu răspunde); nici versiunea veche nu răspunde"},
       dupa({"PornesteAgentul", "Sanatate x37", "Intoarce", "PornesteAgentul", "Sanatate x37"})},
      {"la întoarcere regula tunelului se aplică",
       [](SistemFals& s) {
         s.instalare = 1;
         s.sanatateVeche = {Sanatate{"2.0.14", false, "1"}};
       },
       {faza::kEsuat, "instalatorul a ieșit cu codul 1; nici versiunea veche nu răspunde"},
       dupa({"Intoarce", "PornesteAgentul", "Sanatate x37"})},
      {"agentul nu rula: nimic oprit sau repornit",
       [&](SistemFals& s) {
         s.rulare = faraAgent;
         s.sanatateNoua = {Sanatate{"2.0.15", false, ""}};
       },
       {faza::kReusit, ""},
       {"VerificaPachetul", "CeRuleaza", "PastreazaVechiul", "Instaleaza", "Sanatate"}},
      {"agentul nu rula: întoarcere fără repornire",
       [&](SistemFals& s) {
         s.rulare = faraAgent;
         s.instalare = 1;
       },
       {faza::kRevenit, "instalatorul a ieșit cu codul 1"},
       {"VerificaPachetul", "CeRuleaza", "PastreazaVechiul", "Instaleaza", "Intoarce", "Sanatate"}},
  };

  for (const CazGarda& c : cazuri) {
    SCOPED_TRACE(c.nume);
    TimpFals timp;
    SistemFals s(timp);
    c.pregateste(s);
    EXPECT_EQ(RuleazaGarda(s, "2.0.15", timp.ceas(), timp.pauza()), c.asteptat);
    EXPECT_EQ(s.apeluriComprimate(), c.apeluri);
    // Stop and restart act on exactly what was found.
    for (const Rulare& r : s.rulariPrimite) EXPECT_EQ(r, *s.rulare);
  }
}

TEST(GardaAgent, AcelasiAgent) {
  struct Caz {
    std::string servea, raspunde;
    bool acelasi;
  };
  for (const Caz& c : std::vector<Caz>{
           {"1", "1", true}, {"1", "2", false}, {"", "2", true}, {"1", "", true}, {"", "", true}}) {
    EXPECT_EQ(acelasiAgent(c.servea, c.raspunde), c.acelasi)
        << "servea=\"" << c.servea << "\" raspunde=\"" << c.raspunde << "\"";
  }
}

// One constant answer, judged: healthy at the first poll, or the reason after 3 minutes.
TEST(GardaSanatate, JudecaRaspunsul) {
  struct Caz {
    std::string nume;
    std::string tinta;
    bool tunelInainte;
    std::string servea;
    Poate<Sanatate> raspuns;
    std::string deCe;  // empty: healthy
  };
  const std::vector<Caz> cazuri = {
      {"ținta, tunel refăcut", "2.0.15", true, "1", Sanatate{"2.0.15", true, "1"}, ""},
      {"altă versiune", "2.0.15", true, "1", Sanatate{"2.0.14", true, "1"},
       "răspunde versiunea 2.0.14"},
      {"versiunea se compară ca text", "2.0.15", false, "", Sanatate{"02.0.15", true, "1"},
       "răspunde versiunea 02.0.15"},
      {"versiune goală", "2.0.15", false, "", Sanatate{"", true, "1"}, "agentul nu răspunde"},
      {"eroarea devine motivul", "2.0.15", false, "", Esec("interogarea a expirat"),
       "interogarea a expirat"},
      {"fără țintă orice versiune", "", true, "1", Sanatate{"1.0.0", true, "1"}, ""},
      {"tunel căzut, aceeași sesiune", "2.0.15", true, "1", Sanatate{"2.0.15", false, "1"},
       "tunelul spre broker nu s-a reconectat"},
      {"tunel căzut, sesiunea de acum necunoscută", "2.0.15", true, "1",
       Sanatate{"2.0.15", false, ""}, "tunelul spre broker nu s-a reconectat"},
      {"tunel căzut, sesiunea de dinainte necunoscută", "2.0.15", true, "",
       Sanatate{"2.0.15", false, "2"}, "tunelul spre broker nu s-a reconectat"},
      {"tunel căzut, altă sesiune", "2.0.15", true, "1", Sanatate{"2.0.15", false, "2"}, ""},
      {"fără tunel înainte", "2.0.15", false, "1", Sanatate{"2.0.15", false, "1"}, ""},
      {"fără țintă, tunel căzut, aceeași sesiune", "", true, "1", Sanatate{"2.0.14", false, "1"},
       "tunelul spre broker nu s-a reconectat"},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    TimpFals timp;
    SistemFals s(timp);
    s.sanatateNoua = {c.raspuns};
    const Rulare r{
        .AgentPornit = true, .TunelConectat = c.tunelInainte, .Unde = {"1"}, .Servea = c.servea};
    const auto [sanatos, deCe] = asteaptaSanatate(s, c.tinta, r, timp.ceas(), timp.pauza());
    if (c.deCe.empty()) {
      EXPECT_TRUE(sanatos);
      EXPECT_EQ(deCe, "");
      EXPECT_EQ(s.sondariLa.size(), 1u);
    } else {
      EXPECT_FALSE(sanatos);
      EXPECT_EQ(deCe, std::string(kTermen) + c.deCe + ")");
    }
  }
}

TEST(GardaSanatate, AsteaptaPanaRaspundeCorect) {
  TimpFals timp;
  SistemFals s(timp);
  s.sanatateNoua = {Sanatate{}, Sanatate{"2.0.14", true, "1"}, Sanatate{"2.0.15", true, "1"}};
  const auto [sanatos, deCe] = asteaptaSanatate(s, "2.0.15", *s.rulare, timp.ceas(), timp.pauza());
  EXPECT_TRUE(sanatos);
  EXPECT_EQ(deCe, "");
  EXPECT_EQ(s.sondariLa.size(), 3u);
  EXPECT_EQ(timp.pauze, (std::vector<Durata>{5s, 5s}));
}

TEST(GardaSanatate, RenuntaDupa37DeSondariSi36DePauze) {
  TimpFals timp;
  SistemFals s(timp);
  s.sanatateNoua = {Sanatate{}};
  const auto [sanatos, deCe] = asteaptaSanatate(s, "2.0.15", *s.rulare, timp.ceas(), timp.pauza());
  EXPECT_FALSE(sanatos);
  EXPECT_EQ(deCe, std::string(kTermen) + "agentul nu răspunde)");
  ASSERT_EQ(s.sondariLa.size(), 37u);
  EXPECT_EQ(timp.pauze, std::vector<Durata>(36, 5s));
  EXPECT_EQ(s.sondariLa.front(), kInceput);
  EXPECT_EQ(s.sondariLa.back(), kInceput.plus(3min));
}

// The machine sleeps during the first pause: a gap longer than a minute moves the deadline by
// the gap less one ordinary pause; the wording stays "în 3 minute".
TEST(GardaSanatate, CorectiaDeSomn) {
  struct Caz {
    std::string nume;
    Durata somn;
    std::size_t sondari;
    Timp renuntaLa;
  };
  const std::vector<Caz> cazuri = {
      {"10 minute mută termenul cu 9m55s", 10min, 37, kInceput.plus(3min + 9min + 55s)},
      {"exact 60 s nu mută nimic", 60s, 26, kInceput.plus(3min)},
      {"60 s și o nanosecundă îl mută", 60s + 1ns, 37, kInceput.plus(3min + 55s + 1ns)},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    TimpFals timp;
    timp.somn[0] = c.somn;
    SistemFals s(timp);
    s.sanatateNoua = {Sanatate{"2.0.14", true, "1"}};
    const auto [sanatos, deCe] =
        asteaptaSanatate(s, "2.0.15", *s.rulare, timp.ceas(), timp.pauza());
    EXPECT_FALSE(sanatos);
    EXPECT_EQ(deCe, std::string(kTermen) + "răspunde versiunea 2.0.14)");
    EXPECT_EQ(s.sondariLa.size(), c.sondari);
    ASSERT_FALSE(s.sondariLa.empty());
    EXPECT_EQ(s.sondariLa.back(), c.renuntaLa);
  }
}

class GardaIncheie : public ::testing::Test {
 protected:
  suport::DirectorTemporar dir;
  const std::string cale = dir.sub("stare.json");
  const std::filesystem::path caleFs = dir.cale() / "stare.json";
  const std::filesystem::path caleNou = dir.cale() / "stare.json.nou";
  const Timp sfarsit = kInceput.plus(4min);
};

TEST_F(GardaIncheie, AplicaFiecareFazaPesteStareaExistenta) {
  Stare inainte;
  inainte.Instalata = "2.0.14";
  inainte.Tinta = "2.0.15";
  inainte.Faza = faza::kInstaleaza;
  inainte.Motiv = "garda a pornit";
  inainte.Incercari = {{"2.0.15", 1}, {"2.0.9", 2}};
  inainte.EsecLa = {{"2.0.15", kInceput.plus(-30h)}, {"2.0.9", kInceput.plus(-100h)}};
  inainte.BlocatLa = {{"2.0.15", kInceput.plus(-26h)}, {"2.0.9", kInceput.plus(-90h)}};
  inainte.SeqMaxim = 42;
  inainte.AsteaptaDeLa = kInceput.plus(-1h);
  inainte.ManifestLa = kInceput.plus(-2h);
  inainte.TintaCeruta = "2.0.15";
  inainte.RefuzatLaSeq = 40;
  inainte.La = kInceput.plus(-1min);

  struct Caz {
    Rezultat rezultat;
    std::function<void(Stare&)> efect;
  };
  const std::vector<Caz> cazuri = {
      {{faza::kReusit, ""},
       [&](Stare& s) {
         s.Instalata = "2.0.15";
         s.AsteaptaDeLa = Timp{};
         s.Incercari.erase("2.0.15");
         s.EsecLa.erase("2.0.15");
         s.BlocatLa.erase("2.0.15");
       }},
      {{faza::kBlocat, "copia pentru întoarcere nu s-a putut face: x"},
       [&](Stare& s) { s.BlocatLa["2.0.15"] = sfarsit; }},
      {{faza::kEsuat, "instalatorul a ieșit cu codul 1; nici versiunea veche nu răspunde"},
       [&](Stare& s) {
         s.Incercari["2.0.15"] = 2;
         s.EsecLa["2.0.15"] = sfarsit;
       }},
      {{faza::kRefuzat, "pachetul nu mai trece verificarea înainte de rulare: x"},
       [&](Stare& s) {
         s.Incercari["2.0.15"] = 2;
         s.EsecLa["2.0.15"] = sfarsit;
       }},
      {{faza::kRevenit, "instalatorul a ieșit cu codul 1"},
       [&](Stare& s) {
         s.Incercari["2.0.15"] = 2;
         s.EsecLa["2.0.15"] = sfarsit;
       }},
      {{"necunoscuta", "x"}, [](Stare&) {}},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.rezultat.Faza);
    ASSERT_TRUE(ScrieStarea(cale, inainte));
    const Poate<void> scris = IncheieGarda(cale, "2.0.15", c.rezultat, sfarsit);
    ASSERT_TRUE(scris) << scris.error().text();

    Stare asteptata = inainte;
    asteptata.Tinta = "2.0.15";
    asteptata.Faza = c.rezultat.Faza;
    asteptata.Motiv = c.rezultat.Motiv;
    asteptata.La = sfarsit;
    c.efect(asteptata);
    const Poate<Stare> dupa = CitesteStarea(cale);
    ASSERT_TRUE(dupa) << dupa.error().text();
    EXPECT_EQ(*dupa, asteptata);
  }
}

TEST_F(GardaIncheie, FaraFisierPornesteDeLaStareaGoala) {
  const Poate<void> scris =
      IncheieGarda(cale, "2.0.15", {faza::kRevenit, "instalatorul a ieșit cu codul 1"}, sfarsit);
  ASSERT_TRUE(scris) << scris.error().text();

  Stare asteptata;
  asteptata.Tinta = "2.0.15";
  asteptata.Faza = faza::kRevenit;
  asteptata.Motiv = "instalatorul a ieșit cu codul 1";
  asteptata.Incercari = {{"2.0.15", 1}};
  asteptata.EsecLa = {{"2.0.15", sfarsit}};
  asteptata.La = sfarsit;
  const Poate<Stare> dupa = CitesteStarea(cale);
  ASSERT_TRUE(dupa) << dupa.error().text();
  EXPECT_EQ(*dupa, asteptata);
}

TEST_F(GardaIncheie, StareaNecititaRamaneNeatinsa) {
  namespace fs = std::filesystem;
  const Rezultat r{faza::kReusit, ""};

  fs::create_directory(caleFs);
  EXPECT_FALSE(IncheieGarda(cale, "2.0.15", r, sfarsit));
  EXPECT_TRUE(fs::is_directory(caleFs));
  EXPECT_FALSE(fs::exists(caleNou));
  fs::remove(caleFs);

  for (const std::string continut : {"{\"instalata\": \"2.0", ""}) {
    SCOPED_TRACE("conținut: " + continut);
    suport::ScrieFisierTest(cale, continut);
    const Poate<void> scris = IncheieGarda(cale, "2.0.15", r, sfarsit);
    ASSERT_FALSE(scris);
    EXPECT_EQ(scris.error().text().rfind("stare.json nu se poate citi: ", 0), 0u)
        << scris.error().text();
    EXPECT_EQ(suport::CitesteFisierTest(cale), continut);
    EXPECT_FALSE(fs::exists(caleNou));
  }
}

TEST_F(GardaIncheie, EroareaDeScriereAjungeLaApelant) {
  namespace fs = std::filesystem;
  // The temporary name is taken by a folder, so the new record cannot be written.
  fs::create_directory(caleNou);
  EXPECT_FALSE(IncheieGarda(cale, "2.0.15", {faza::kReusit, ""}, sfarsit));
  EXPECT_FALSE(fs::exists(caleFs));
}

}  // namespace
}  // namespace actualizare
