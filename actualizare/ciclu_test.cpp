// The update cycle against a recording fake environment and a real data folder.
#include "actualizare/ciclu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

#include "actualizare/garda.h"
#include "actualizare/mediu.h"
#include "platforma/cripto.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/jurnal.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/instalatoare.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/semnare.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;
using platforma::Json;

// Manifests signed at test time, and what the server holds for each package.
struct Publicare {
  suport::PerecheEd25519 cheie = suport::GenereazaPereche();
  std::uint64_t seq = 12;
  std::map<std::string, std::string> canale = {{"toti", "2.0.15"}, {"proba", "2.0.16"}};
  std::vector<std::string> versiuni = {"2.0.14", "2.0.15", "2.0.16"};
  std::map<std::string, std::string> shaAltfel;  // version -> digest the manifest claims instead

  std::string document() const {
    Json m = {{"schema", 1},      {"seq", seq},        {"emis_la", "2026-12-01T10:00:00+02:00"},
              {"canale", canale}, {"minim", "2.0.14"}, {"retrase", Json::array()}};
    for (const auto& v : versiuni) {
      const std::string c = suport::InstalatorDeTest(v);
      const auto it = shaAltfel.find(v);
      const Json pachet = it == shaAltfel.end() ? suport::IntrarePachet(v, c)
                                                : suport::IntrarePachet(v, c, it->second);
      m["versiuni"][v] = {{"windows", pachet}, {"mac", pachet}};
    }
    return m.dump(2);
  }
};

class MediuFals : public Mediu {
 public:
  Publicare* pub = nullptr;
  std::vector<std::string> apeluri;
  std::string broker, canal;
  StareAgent agent;
  std::optional<Eroare> eroareManifest, eroareDescarcare, eroareGarda;
  std::map<std::string, Eroare> semnaturiRefuzate;  // by path
  std::vector<std::vector<std::string>> garzi;
  // The package server: what it serves for a version instead of its installer, how many bytes
  // it gives a request before the connection drops, and whether it ignores ranges.
  std::map<std::string, std::string> servit;
  std::optional<std::size_t> felie;
  bool faraIntervale = false;

  Poate<void> Descarca(const Pachet& p, const std::string& dest) override {
    apeluri.push_back("Descarca " + p.Cale);
    if (eroareDescarcare) {
      suport::ScrieFisierTest(dest, "pe jumatate");
      return platforma::Esec(*eroareDescarcare);
    }
    return serveste(p, dest, 0);
  }
  Poate<bool> DescarcaDeLa(const Pachet& p, const std::string& dest, std::int64_t de) override {
    apeluri.push_back("DescarcaDeLa " + std::to_string(de) + " " + p.Cale);
    if (faraIntervale) {
      if (auto r = serveste(p, dest, 0); !r) return platforma::Esec(r.error());
      return false;
    }
    if (auto r = serveste(p, dest, static_cast<std::size_t>(de)); !r) {
      return platforma::Esec(r.error());
    }
    return true;
  }
  // Bytes from `de` on, appended after the first `de` bytes of `dest`.
  Poate<void> serveste(const Pachet& p, const std::string& dest, std::size_t de) {
    const std::string v = p.Cale.substr(14, p.Cale.find('/', 14) - 14);
    const std::string tot = servit.contains(v) ? servit.at(v) : suport::InstalatorDeTest(v);
    const std::string bucata = tot.substr(std::min(de, tot.size()), felie.value_or(tot.size()));
    const std::string inainte = de > 0 ? suport::CitesteFisierTest(dest).substr(0, de) : "";
    suport::ScrieFisierTest(dest, inainte + bucata);
    if (de + bucata.size() < tot.size()) return platforma::Esec("legătura s-a întrerupt");
    return {};
  }
  Poate<ManifestDescarcat> DescarcaManifest() override {
    apeluri.push_back("DescarcaManifest");
    if (eroareManifest) return platforma::Esec(*eroareManifest);
    const std::string doc = pub->document();
    return ManifestDescarcat{doc, suport::SemnaturaB64(pub->cheie, doc)};
  }
  Poate<void> PornesteGarda(const std::string& tinta, const std::string& cale,
                            const std::string& caleVeche) override {
    apeluri.push_back("PornesteGarda");
    garzi.push_back({tinta, cale, caleVeche});
    if (eroareGarda) return platforma::Esec(*eroareGarda);
    return {};
  }
  std::string Sistem() override { return "windows"; }
  StareAgent StareAgentului() override {
    apeluri.push_back("StareAgent");
    return agent;
  }
  std::pair<std::string, std::string> TintaBrokerului() override {
    apeluri.push_back("TintaBrokerului");
    return {broker, canal};
  }
  Poate<void> VerificaSemnaturaSistemului(const std::string& cale) override {
    apeluri.push_back("VerificaSemnatura " + platforma::NumeFisier(platforma::DirectorulLui(cale)));
    const auto it = semnaturiRefuzate.find(cale);
    if (it != semnaturiRefuzate.end()) return platforma::Esec(it->second);
    return {};
  }
  int numara(const std::string& apel) const {
    return int(std::count(apeluri.begin(), apeluri.end(), apel));
  }
};

// One data folder, one fake environment, one clock.
struct Scena {
  Scena() {
    m.pub = &pub;
    cfg.Director = dir.sub("vidovurodore");
    std::filesystem::create_directories(platforma::CaleDin(cfg.Director));
    cfg.Chei = {pub.cheie.publica};
    cfg.VersiuneInstalata = [this] { return instalata; };
    jurnal = std::make_shared<suport::JurnalPrins>();
    platforma::SeteazaIesireaJurnalului(jurnal);
  }
  ~Scena() { platforma::SeteazaIesireaJurnalului(nullptr); }

  Stare ruleaza(platforma::Durata dupa = 1min) {
    acum = acum.plus(dupa);
    m.apeluri.clear();
    Ciclu(m, cfg, acum);
    auto s = CitesteStarea(caleStare());
    EXPECT_TRUE(s);
    return s.value_or(Stare{});
  }
  std::string caleStare() const { return platforma::Alatura(cfg.Director, "stare.json"); }
  std::string pachet(const std::string& v) const {
    return platforma::Alatura(cfg.Director, "descarcari/" + v + "/setup.exe");
  }
  std::string stareBruta() const { return suport::CitesteFisierTest(caleStare()); }
  // This machine's interval between manifests: 6 hours and its place's share of 36 minutes.
  platforma::Durata interval() {
    Stare s;
    s.ManifestLa = acum;
    return UrmatorulManifest(s, LocInterval(m.IdentificatorulMasinii())).minus(acum);
  }

  suport::DirectorTemporar dir;
  Publicare pub;
  MediuFals m;
  Config cfg;
  std::string instalata = "2.0.14";
  Timp acum = Timp::DinUnix(1797325529, 0, 7200);
  std::shared_ptr<suport::JurnalPrins> jurnal;
};

class CicluTest : public ::testing::Test, protected Scena {};

// ------------------------------------------------------------------ the road of one target

TEST_F(CicluTest, DrumulUneiTinteDeLaZeroLaReusit) {
  m.agent = {true, 1, acum, false};
  Stare s = ruleaza();
  EXPECT_EQ(m.apeluri,
            (std::vector<std::string>{
                "TintaBrokerului", "DescarcaManifest", "Descarca rudad-evorizo/2.0.15/setup.exe",
                "VerificaSemnatura 2.0.15", "Descarca rudad-evorizo/2.0.14/setup.exe",
                "VerificaSemnatura 2.0.14", "StareAgent"}));
  EXPECT_EQ(s.Instalata, "2.0.14");
  EXPECT_EQ(s.Tinta, "2.0.15");
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber);
  EXPECT_EQ(s.Motiv, "aștept: o cerere e în curs");
  EXPECT_EQ(s.SeqMaxim, 12u);
  EXPECT_EQ(s.AsteaptaDeLa, acum);
  EXPECT_EQ(s.ManifestLa, acum);
  EXPECT_EQ(s.La, acum);
  EXPECT_EQ(suport::CitesteFisierTest(pachet("2.0.15")), suport::InstalatorDeTest("2.0.15"));
  EXPECT_EQ(suport::CitesteFisierTest(pachet("2.0.14")), suport::InstalatorDeTest("2.0.14"));
  const Timp primaAsteptare = acum;

  // Busy again a minute later: both packages only verified, the wait keeps its start.
  s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaManifest") + m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 0);
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber);
  EXPECT_EQ(s.AsteaptaDeLa, primaAsteptare);

  // Idle: the guard is started with both packages.
  m.agent = {true, 0, acum.plus(-1h), false};
  s = ruleaza();
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(s.Motiv, "");
  ASSERT_EQ(m.garzi.size(), 1u);
  EXPECT_EQ(m.garzi[0], (std::vector<std::string>{"2.0.15", pachet("2.0.15"), pachet("2.0.14")}));
  const std::string dupaGarda = stareBruta();

  // The guard's time: nothing at all for 15 minutes.
  ruleaza(14min + 59s);
  EXPECT_TRUE(m.apeluri.empty());
  EXPECT_EQ(stareBruta(), dupaGarda);

  // The guard ends well; the next cycle sees the new version and keeps the result.
  ASSERT_TRUE(IncheieGarda(caleStare(), "2.0.15", Rezultat{faza::kReusit, ""}, acum.plus(30s)));
  instalata = "2.0.15";
  s = ruleaza();
  EXPECT_EQ(s.Faza, faza::kReusit);
  EXPECT_EQ(s.Tinta, "2.0.15");
  EXPECT_EQ(s.Instalata, "2.0.15");
  EXPECT_EQ(s.Motiv, "");
  EXPECT_EQ(s.La, acum);
}

TEST_F(CicluTest, DupaCincisprezeceMinuteFaraRezultatIncearcaDinNou) {
  m.agent = {};
  Stare s = ruleaza();
  ASSERT_EQ(s.Faza, faza::kInstaleaza);
  s = ruleaza(15min);
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(m.garzi.size(), 2u);
}

TEST_F(CicluTest, PachetulDejaPeDiscNuSeDescarcaDinNou) {
  suport::ScrieFisierTest(pachet("2.0.15"), suport::InstalatorDeTest("2.0.15"));
  suport::ScrieFisierTest(pachet("2.0.14"), suport::InstalatorDeTest("2.0.14"));
  m.agent = {true, 1, acum, false};
  const Stare s = ruleaza();
  EXPECT_EQ(m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 0);
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber);
}

// Without a sound package of the installed version, the guard starts with no rollback package.
TEST_F(CicluTest, GardaFaraPachetDeIntoarcere) {
  const std::pair<const char*, std::function<void(Scena&)>> cazuri[] = {
      {"versiunea instalată lipsește din manifest", [](Scena& t) { t.instalata = "2.0.10"; }},
      {"pachetul vechi refuzat",
       [](Scena& t) { t.m.semnaturiRefuzate.emplace(t.pachet("2.0.14"), Eroare("nesemnat")); }},
  };
  for (const auto& [nume, pregateste] : cazuri) {
    SCOPED_TRACE(nume);
    Scena t;
    pregateste(t);
    EXPECT_EQ(t.ruleaza().Faza, faza::kInstaleaza);
    ASSERT_EQ(t.m.garzi.size(), 1u);
    EXPECT_EQ(t.m.garzi[0][2], "");
    EXPECT_FALSE(platforma::Exista(t.pachet("2.0.14")));
  }
}

TEST_F(CicluTest, TintaNouaReiaSecventa) {
  m.agent = {true, 1, acum, false};
  Stare s = ruleaza();
  ASSERT_EQ(s.Tinta, "2.0.15");
  m.canal = "proba";
  s = ruleaza();
  EXPECT_EQ(s.Tinta, "2.0.16");
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber);
  EXPECT_EQ(s.AsteaptaDeLa, acum);
  // Each version has its own slot: the older packages stay.
  EXPECT_TRUE(platforma::Exista(pachet("2.0.15")));
  EXPECT_TRUE(platforma::Exista(pachet("2.0.16")));
}

// ------------------------------------------------------------------ outcomes of single cycles

TEST_F(CicluTest, RezultateleUnuiCiclu) {
  struct Caz {
    const char* nume;
    std::function<void(Scena&)> pregateste;
    const char *faza, *motiv;
    // When given: what mends the fault, and the phase of the cycle after it.
    std::function<void(Scena&)> repara = {};
    const char* fazaDupa = nullptr;
  };
  const Caz cazuri[] = {
      {"agent tacut, versiune necunoscuta", [](Scena& t) { t.instalata = ""; }, "",
       "versiunea instalată nu se poate compara cu manifestul: "},
      {"la zi", [](Scena& t) { t.instalata = "2.0.15"; }, "", "la zi pe canalul toti"},
      {"manifest nedescarcat",
       [](Scena& t) {
         t.m.eroareManifest = Eroare("http://x/manifest.json: 500 Internal Server Error");
       },
       "", "manifestul nu s-a putut descărca: http://x/manifest.json: 500 Internal Server Error"},
      {"manifest semnat de altcineva",
       [](Scena& t) { t.cfg.Chei = {suport::GenereazaPereche().publica}; }, "",
       "semnătura manifestului nu trece cu nicio cheie cunoscută"},
      {"descarcare esuata", [](Scena& t) { t.m.eroareDescarcare = Eroare("conexiune închisă"); },
       faza::kDescarca, "descărcarea a eșuat: conexiune închisă"},
      {"amprenta gresita", [](Scena& t) { t.pub.shaAltfel["2.0.15"] = std::string(64, '0'); },
       faza::kRefuzat, "pachet refuzat: amprenta pachetului nu e cea din manifest"},
      {"semnatura sistemului",
       [](Scena& t) { t.m.semnaturiRefuzate.emplace(t.pachet("2.0.15"), Eroare("alt editor")); },
       faza::kRefuzat, "pachet refuzat: semnătura sistemului: alt editor"},
      // Blocked, and tried again by the next cycle.
      {"garda nu porneste", [](Scena& t) { t.m.eroareGarda = Eroare("fork: resurse epuizate"); },
       faza::kBlocat, "garda nu a pornit: fork: resurse epuizate",
       [](Scena& t) { t.m.eroareGarda.reset(); }, faza::kInstaleaza},
      {"un esec recent",
       [](Scena& t) {
         Stare s;
         s.Instalata = "2.0.14";
         s.NoteazaEsec("2.0.15", t.acum);
         ASSERT_TRUE(ScrieStarea(t.caleStare(), s));
       },
       "", "un eșec pe 2.0.15 în ultimele 24 de ore"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Scena t;
    c.pregateste(t);
    const Stare s = t.ruleaza();
    EXPECT_EQ(s.Faza, c.faza);
    EXPECT_EQ(s.Motiv, c.motiv);
    if (std::string(c.faza) == faza::kRefuzat) {
      EXPECT_EQ(s.RefuzatLaSeq, 12u);
      EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15")));
    }
    if (std::string(c.faza) == faza::kDescarca) {
      // What arrived stays for the next cycle, with the entry it was fetched for.
      EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15")));
      EXPECT_EQ(suport::CitesteFisierTest(t.pachet("2.0.15") + ".partial"), "pe jumatate");
      EXPECT_TRUE(platforma::Exista(t.pachet("2.0.15") + ".partial.intrare"));
    }
    if (c.repara) {
      c.repara(t);
      EXPECT_EQ(t.ruleaza().Faza, c.fazaDupa);
    }
  }
}

// ------------------------------------------------------------------ downloads across cycles

TEST_F(CicluTest, PachetulSosesteInBucatiPesteMaiMulteCicluri) {
  instalata = "2.0.10";  // no rollback package: only the target's download is followed
  m.agent = {true, 1, acum, false};
  m.felie = 2000;
  const std::size_t total = suport::InstalatorDeTest("2.0.15").size();
  Stare s = ruleaza();
  EXPECT_EQ(s.Motiv, "descărcarea a eșuat: legătura s-a întrerupt");
  EXPECT_EQ(suport::CitesteFisierTest(pachet("2.0.15") + ".partial").size(), 2000u);
  s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaDeLa 2000 rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(s.Faza, faza::kDescarca);
  s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaDeLa 4000 rudad-evorizo/2.0.15/setup.exe"), 1);
  ASSERT_GT(4000 + 2000, total);
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber) << s.Motiv;
  EXPECT_EQ(suport::CitesteFisierTest(pachet("2.0.15")), suport::InstalatorDeTest("2.0.15"));
  EXPECT_FALSE(platforma::Exista(pachet("2.0.15") + ".partial"));
  EXPECT_FALSE(platforma::Exista(pachet("2.0.15") + ".partial.intrare"));
}

TEST_F(CicluTest, CePartialSeContinuaSiCeNu) {
  const std::string v15 = suport::InstalatorDeTest("2.0.15");
  const auto fisa = [&](const std::string& sha, std::size_t octeti) {
    return Json{{"octeti", octeti}, {"sha256", sha}, {"din_nou", false}}.dump();
  };
  struct Caz {
    const char* nume;
    std::string partial;
    std::string fisa;  // empty: none
    bool faraIntervale;
    std::vector<std::string> descarcari;
  };
  const std::string cerutTot = "Descarca rudad-evorizo/2.0.15/setup.exe";
  const std::string cerutRestul = "DescarcaDeLa 3000 rudad-evorizo/2.0.15/setup.exe";
  const Caz cazuri[] = {
      {"aceeași intrare",
       v15.substr(0, 3000),
       fisa(suport::Sha256Hex(v15), v15.size()),
       false,
       {cerutRestul}},
      {"serverul nu știe de intervale",
       v15.substr(0, 3000),
       fisa(suport::Sha256Hex(v15), v15.size()),
       true,
       {cerutRestul}},
      {"altă intrare",
       v15.substr(0, 3000),
       fisa(std::string(64, 'a'), v15.size()),
       false,
       {cerutTot}},
      {"altă mărime",
       v15.substr(0, 3000),
       fisa(suport::Sha256Hex(v15), v15.size() + 1),
       false,
       {cerutTot}},
      {"fără fișă", v15.substr(0, 3000), "", false, {cerutTot}},
      {"fișă stricată", v15.substr(0, 3000), "{", false, {cerutTot}},
      {"mai mare decât pachetul",
       v15 + "x",
       fisa(suport::Sha256Hex(v15), v15.size()),
       false,
       {cerutTot}},
      {"întreg, dar nemutat", v15, fisa(suport::Sha256Hex(v15), v15.size()), false, {}},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Scena t;
    t.instalata = "2.0.10";
    t.m.agent = {true, 1, t.acum, false};
    t.m.faraIntervale = c.faraIntervale;
    suport::ScrieFisierTest(t.pachet("2.0.15") + ".partial", c.partial);
    if (!c.fisa.empty()) suport::ScrieFisierTest(t.pachet("2.0.15") + ".partial.intrare", c.fisa);
    const Stare s = t.ruleaza();
    std::vector<std::string> descarcari;
    for (const auto& a : t.m.apeluri) {
      if (a.starts_with("Descarca ") || a.starts_with("DescarcaDeLa ")) descarcari.push_back(a);
    }
    EXPECT_EQ(descarcari, c.descarcari);
    EXPECT_EQ(s.Faza, faza::kAsteaptaLiber) << s.Motiv;
    EXPECT_EQ(suport::CitesteFisierTest(t.pachet("2.0.15")), v15);
    EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15") + ".partial"));
    EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15") + ".partial.intrare"));
  }
}

TEST_F(CicluTest, BucatileCareNuFacPachetulSeAducOdataIntregi) {
  // The first 3000 bytes were fetched for this entry from a server that has since changed the
  // file under it: the joined file fails its check and is fetched whole, not refused.
  instalata = "2.0.10";
  m.agent = {true, 1, acum, false};
  const std::string v15 = suport::InstalatorDeTest("2.0.15");
  suport::ScrieFisierTest(pachet("2.0.15") + ".partial", std::string(3000, 'z'));
  suport::ScrieFisierTest(
      pachet("2.0.15") + ".partial.intrare",
      Json{{"octeti", v15.size()}, {"sha256", suport::Sha256Hex(v15)}, {"din_nou", false}}.dump());
  Stare s = ruleaza();
  EXPECT_EQ(s.Faza, faza::kAsteaptaLiber) << s.Motiv;
  EXPECT_EQ(m.numara("DescarcaDeLa 3000 rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(suport::CitesteFisierTest(pachet("2.0.15")), v15);

  // A server whose file is not the manifest's: the whole fetch is refused, with its partial.
  Scena t;
  t.instalata = "2.0.10";
  t.m.servit["2.0.15"] = std::string(v15.size(), 'y');
  t.m.felie = 3000;
  s = t.ruleaza();
  ASSERT_EQ(s.Faza, faza::kDescarca);
  t.m.felie.reset();
  s = t.ruleaza();
  EXPECT_EQ(t.m.numara("DescarcaDeLa 3000 rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(t.m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(s.Faza, faza::kRefuzat);
  EXPECT_EQ(s.Motiv, "pachet refuzat: amprenta pachetului nu e cea din manifest");
  EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15")));
  EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15") + ".partial"));
  EXPECT_FALSE(platforma::Exista(t.pachet("2.0.15") + ".partial.intrare"));
}

TEST_F(CicluTest, AducereaDinNouCareSeRupeSeContinuaSiApoiDecide) {
  // A refetch after failed pieces that itself breaks off is continued in later cycles; its end is
  // final: a failed check then refuses.
  instalata = "2.0.10";
  const std::string v15 = suport::InstalatorDeTest("2.0.15");
  m.servit["2.0.15"] = std::string(v15.size(), 'y');
  suport::ScrieFisierTest(pachet("2.0.15") + ".partial", v15.substr(0, 1000));
  suport::ScrieFisierTest(
      pachet("2.0.15") + ".partial.intrare",
      Json{{"octeti", v15.size()}, {"sha256", suport::Sha256Hex(v15)}, {"din_nou", false}}.dump());
  m.felie = 4500;  // the rest of the first part arrives, the whole refetch does not
  Stare s = ruleaza();
  ASSERT_EQ(s.Faza, faza::kDescarca);
  EXPECT_EQ(s.Motiv, "descărcarea a eșuat: legătura s-a întrerupt");
  m.felie.reset();
  s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaDeLa 4500 rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 0);
  EXPECT_EQ(s.Faza, faza::kRefuzat);
}

// ------------------------------------------------------------------ the service's memory

TEST_F(CicluTest, AsteptareaNuReverificaPacheteleNeschimbate) {
  int pachete = 0;
  MemorieVerificari memorie([](const std::string&) { return true; },
                            [&](const std::string& c, const Pachet& p) {
                              ++pachete;
                              return VerificaPachet(c, p);
                            });
  cfg.Memorie = &memorie;
  m.agent = {true, 1, acum, false};
  ASSERT_EQ(ruleaza().Faza, faza::kAsteaptaLiber);
  // The first cycle: each slot found empty, then each download checked.
  EXPECT_EQ(pachete, 4);
  EXPECT_EQ(m.numara("VerificaSemnatura 2.0.15") + m.numara("VerificaSemnatura 2.0.14"), 2);
  for (int i = 0; i < 30; ++i) {
    const Stare s = ruleaza();
    ASSERT_EQ(s.Faza, faza::kAsteaptaLiber);
    EXPECT_EQ(m.numara("VerificaSemnatura 2.0.15") + m.numara("VerificaSemnatura 2.0.14"), 0);
  }
  EXPECT_EQ(pachete, 4);

  // A package put back by someone is checked again, and only that one.
  suport::ScrieFisierTest(pachet("2.0.14") + ".nou", suport::InstalatorDeTest("2.0.14"));
  ASSERT_TRUE(platforma::Redenumeste(pachet("2.0.14") + ".nou", pachet("2.0.14")));
  ruleaza();
  EXPECT_EQ(pachete, 5);
  EXPECT_EQ(m.apeluri, (std::vector<std::string>{"TintaBrokerului", "VerificaSemnatura 2.0.14",
                                                 "StareAgent"}));

  // The guard gets the same paths as without the memory.
  m.agent = {};
  ASSERT_EQ(ruleaza().Faza, faza::kInstaleaza);
  ASSERT_EQ(m.garzi.size(), 1u);
  EXPECT_EQ(m.garzi[0], (std::vector<std::string>{"2.0.15", pachet("2.0.15"), pachet("2.0.14")}));
}

TEST_F(CicluTest, PachetulRefuzatSeUita) {
  MemorieVerificari memorie([](const std::string&) { return true; });
  cfg.Memorie = &memorie;
  m.semnaturiRefuzate.emplace(pachet("2.0.15"), Eroare("alt editor"));
  ASSERT_EQ(ruleaza().Faza, faza::kRefuzat);
  EXPECT_FALSE(platforma::Exista(pachet("2.0.15")));
  EXPECT_EQ(memorie.marime(), 0u);
}

// ------------------------------------------------------------------ refusal hold, manifest timing

TEST_F(CicluTest, RefuzulTineSubAcelasiSeqSiCedeazaSubAltul) {
  pub.shaAltfel["2.0.15"] = std::string(64, '0');
  ASSERT_EQ(ruleaza().Faza, faza::kRefuzat);
  const std::string refuzata = stareBruta();

  // Same target, same seq: nothing is written or fetched.
  instalata = "2.0.14";
  ruleaza(10min);
  EXPECT_EQ(stareBruta(), refuzata);
  EXPECT_EQ(m.apeluri, (std::vector<std::string>{"TintaBrokerului"}));

  // Six hours on, the manifest is fetched every cycle because the hold saves nothing.
  ruleaza(interval());
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  ruleaza(1min);
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  EXPECT_EQ(stareBruta(), refuzata);

  // A manifest with another seq releases the target.
  pub.seq = 13;
  pub.shaAltfel.clear();
  const Stare s = ruleaza(1min);
  EXPECT_EQ(m.numara("Descarca rudad-evorizo/2.0.15/setup.exe"), 1);
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(s.SeqMaxim, 13u);
}

TEST_F(CicluTest, ManifestulSeCereLaSaseOreIarIntreTimpCopiaSeVerifica) {
  m.agent = {true, 1, acum, false};
  ruleaza();
  ASSERT_EQ(m.numara("DescarcaManifest"), 1);
  ruleaza(interval() - 1ns);
  EXPECT_EQ(m.numara("DescarcaManifest"), 0);
  ruleaza(1ns);
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);

  // A damaged stored copy is replaced by a download.
  suport::ScrieFisierTest(platforma::Alatura(cfg.Director, "manifest.json"), "{}");
  ruleaza(1min);
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(cfg.Director, "manifest.json")),
            pub.document());

  // So is a well-formed copy beside a signature that is not its own.
  Publicare alta = pub;
  alta.seq = 99;
  suport::ScrieFisierTest(platforma::Alatura(cfg.Director, "manifest.json"), alta.document());
  const Stare s = ruleaza(1min);
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  EXPECT_EQ(s.SeqMaxim, 12u);
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(cfg.Director, "manifest.json")),
            pub.document());
}

TEST_F(CicluTest, ManifestMaiVechiRefuzat) {
  pub.seq = 20;
  ruleaza();
  pub.seq = 19;
  const Stare s = ruleaza(interval());
  EXPECT_EQ(s.Motiv, "manifest vechi: seq 19, am văzut deja 20");
  EXPECT_EQ(s.SeqMaxim, 20u);
}

// The kind of a failure goes with the reason that reports it: set with it, kept while the reason
// is kept, dropped with it.
TEST_F(CicluTest, FelulEseculuiInsotesteMotivul) {
  cfg.Chei = {suport::GenereazaPereche().publica};
  Stare s = ruleaza();
  EXPECT_EQ(s.FelEsec, fel_esec::kManifestRefuzat) << s.Motiv;
  cfg.Chei = {pub.cheie.publica};
  m.eroareGarda = Eroare("fork: resurse epuizate");
  s = ruleaza();
  EXPECT_EQ(s.Faza, faza::kBlocat);
  EXPECT_EQ(s.FelEsec, fel_esec::kGardaNepornita);
  m.eroareGarda.reset();
  s = ruleaza();
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(s.FelEsec, "");

  // Up to date: a refused manifest's reason stays while the stored copy serves, and its kind too.
  ASSERT_TRUE(IncheieGarda(caleStare(), "2.0.15", Rezultat{faza::kReusit, ""}, acum.plus(30s)));
  instalata = "2.0.15";
  cfg.Chei = {suport::GenereazaPereche().publica};
  s = ruleaza(6h);
  EXPECT_EQ(s.Faza, faza::kReusit);
  EXPECT_EQ(s.FelEsec, fel_esec::kManifestRefuzat) << s.Motiv;
  const std::string refuz = s.Motiv;
  cfg.Chei = {pub.cheie.publica};
  s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaManifest"), 0);
  EXPECT_EQ(s.Motiv, refuz);
  EXPECT_EQ(s.FelEsec, fel_esec::kManifestRefuzat);
}

TEST_F(CicluTest, BrokerulCereOVersiuneLipsa) {
  instalata = "2.0.15";
  ruleaza();
  m.broker = "2.0.17";
  Stare s = ruleaza();
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  EXPECT_EQ(s.TintaLipsa, "2.0.17");
  EXPECT_EQ(
      s.Motiv,
      "brokerul cere 2.0.17, dar manifestul primit (seq 12) nu o are încă; îl cer din nou în 5 "
      "minute");
  ruleaza(4min);
  EXPECT_EQ(m.numara("DescarcaManifest"), 0);
  // Published meanwhile: fetched again at five minutes and chosen.
  pub.seq = 13;
  pub.versiuni.push_back("2.0.17");
  pub.canale["proba"] = "2.0.17";
  s = ruleaza(1min);
  EXPECT_EQ(m.numara("DescarcaManifest"), 1);
  EXPECT_EQ(s.Tinta, "2.0.17");
  EXPECT_EQ(s.TintaCeruta, "2.0.17");
  EXPECT_EQ(s.TintaLipsa, "");
}

TEST_F(CicluTest, CerereaBrokeruluiDejaInManifestNuIlCereDinNou) {
  m.agent = {true, 1, acum, false};
  m.broker = "2.0.16";
  Stare s = ruleaza();
  ASSERT_EQ(s.TintaCeruta, "2.0.16");
  EXPECT_EQ(s.Tinta, "2.0.16");
  ruleaza();
  EXPECT_EQ(m.numara("DescarcaManifest"), 0);
}

// ------------------------------------------------------------------ the state file itself

TEST_F(CicluTest, StareaStricataOpresteCiclulFaraAAtingeFisierul) {
  suport::ScrieFisierTest(caleStare(), "{nu e json");
  acum = acum.plus(1min);
  Ciclu(m, cfg, acum);
  EXPECT_TRUE(m.apeluri.empty());
  EXPECT_EQ(stareBruta(), "{nu e json");
  ASSERT_EQ(jurnal->linii.size(), 1u);
  EXPECT_TRUE(jurnal->linii[0].starts_with("[actualizare] stare.json nu se poate citi: "))
      << jurnal->linii[0];
}

TEST_F(CicluTest, ScriereaEsuataSeJurnalizeazaSiStareaVecheRamane) {
  instalata = "2.0.15";
  ruleaza();
  const std::string inainte = stareBruta();
  std::filesystem::create_directories(platforma::CaleDin(caleStare() + ".nou"));
  acum = acum.plus(1min);
  Ciclu(m, cfg, acum);
  EXPECT_EQ(stareBruta(), inainte);
  ASSERT_FALSE(jurnal->linii.empty());
  EXPECT_TRUE(jurnal->linii.back().starts_with("[actualizare] starea nu s-a putut scrie: "));
}

TEST(CalePachet, RamaneInDescarcari) {
  const std::string d = platforma::TextCale(platforma::fs::temp_directory_path() / "v");
  EXPECT_EQ(calePachet(d, "2.0.16", {"rudad-evorizo/2.0.16/sub/x.exe", "", 1}),
            platforma::Alatura(d, "descarcari/2.0.16/x.exe"));
  for (const char* rau : {"rudad-evorizo/2.0.16/", "rudad-evorizo/2.0.16/..",
                          "rudad-evorizo/2.0.16/a\\b", "rudad-evorizo/2.0.16/c:x"}) {
    EXPECT_EQ(calePachet(d, "2.0.16", {rau, "", 1}), "") << rau;
  }
  EXPECT_EQ(calePachet(d, "../2", {"rudad-evorizo/2/x.exe", "", 1}), "");
}

}  // namespace
}  // namespace actualizare
