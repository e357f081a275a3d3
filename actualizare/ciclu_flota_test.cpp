// The cycle as one machine of a fleet: stages, a server that asks to be left alone, the back-off
// of refused manifests, and the retry policy followed through cycles.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "actualizare/alegere.h"
#include "actualizare/ciclu.h"
#include "actualizare/etape.h"
#include "actualizare/garda.h"
#include "actualizare/mediu.h"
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

// A machine against a signed manifest: "toti" points to `canal`; versions 2.0.15 to 2.0.17;
// packages always served; what the fake was asked, counted.
class Masina : public Mediu {
 public:
  suport::PerecheEd25519 cheie = suport::GenereazaPereche();
  std::string canal = "2.0.16";
  std::optional<Json> etapa;  // of 2.0.16
  std::vector<std::string> retrase;
  std::string id = "masina";
  std::optional<Eroare> eroareManifest;
  bool manifestStricat = false;
  std::uint64_t seq = 5;
  // A cache that pairs the manifest with the signature of the one before.
  std::optional<std::string> semnaturaVeche;
  StareAgent agent;
  // By version: the server's failure, or bytes other than the installer.
  std::map<std::string, Eroare> eroriPachet;
  std::map<std::string, std::string> servit;
  std::map<std::string, int> cereriPachet;
  int manifeste = 0, pachete = 0, garzi = 0;

  Poate<void> Descarca(const Pachet& p, const std::string& dest) override {
    ++pachete;
    const std::string v = p.Cale.substr(14, p.Cale.find('/', 14) - 14);
    ++cereriPachet[v];
    if (const auto it = eroriPachet.find(v); it != eroriPachet.end()) {
      return platforma::Esec(it->second);
    }
    std::filesystem::create_directories(platforma::CaleDin(platforma::DirectorulLui(dest)));
    suport::ScrieFisierTest(dest, servit.contains(v) ? servit.at(v) : suport::InstalatorDeTest(v));
    return {};
  }
  Poate<ManifestDescarcat> DescarcaManifest() override {
    ++manifeste;
    if (eroareManifest) return platforma::Esec(*eroareManifest);
    Json m = {{"schema", 1},
              {"seq", seq},
              {"emis_la", "2026-12-01T10:00:00Z"},
              {"canale", {{"toti", canal}}},
              {"minim", "2.0.15"},
              {"retrase", retrase}};
    for (const std::string v : {"2.0.15", "2.0.16", "2.0.17"}) {
      const std::string c = suport::InstalatorDeTest(v);
      const Json p = suport::IntrarePachet(v, c);
      m["versiuni"][v] = {{"windows", p}, {"mac", p}};
    }
    if (etapa) m["versiuni"]["2.0.16"]["etapa"] = *etapa;
    const std::string doc = m.dump();
    if (semnaturaVeche) return ManifestDescarcat{doc, *semnaturaVeche};
    return ManifestDescarcat{doc, manifestStricat ? suport::SemnaturaB64(cheie, doc + " ")
                                                  : suport::SemnaturaB64(cheie, doc)};
  }
  Poate<void> PornesteGarda(const std::string&, const std::string&, const std::string&) override {
    ++garzi;
    return {};
  }
  std::string Sistem() override { return "windows"; }
  StareAgent StareAgentului() override { return agent; }
  std::pair<std::string, std::string> TintaBrokerului() override { return {broker, ""}; }
  Poate<void> VerificaSemnaturaSistemului(const std::string&) override { return {}; }
  std::string IdentificatorulMasinii() override { return id; }

  std::string broker;
};

struct Flota : ::testing::Test {
  Flota() {
    cfg.Director = dir.sub("vidovurodore");
    std::filesystem::create_directories(platforma::CaleDin(cfg.Director));
    cfg.Chei = {m.cheie.publica};
    cfg.VersiuneInstalata = [this] { return instalata; };
    cfg.Rabdare = &rabdare;
    platforma::SeteazaIesireaJurnalului(jurnal);
  }
  ~Flota() override { platforma::SeteazaIesireaJurnalului(nullptr); }
  Stare stare() const { return CitesteStarea(caleStare()).value_or(Stare{}); }
  void scrie(const Stare& s) { ASSERT_TRUE(ScrieStarea(caleStare(), s)); }
  // The agent busy with a request: nothing installs, each cycle goes as far as the wait.
  void agentOcupat() { m.agent = {true, 1, acum, false}; }

  Stare ruleaza(platforma::Durata dupa = 1min) {
    acum = acum.plus(dupa);
    Ciclu(m, cfg, acum);
    return CitesteStarea(caleStare()).value_or(Stare{});
  }
  std::string caleStare() const { return platforma::Alatura(cfg.Director, "stare.json"); }
  // Another machine, freshly installed: an empty folder, a service just started, a new server.
  void masinaNoua() {
    std::filesystem::remove_all(platforma::CaleDin(cfg.Director));
    std::filesystem::create_directories(platforma::CaleDin(cfg.Director));
    rabdare = RabdareServer();
    m = Masina();
    cfg.Chei = {m.cheie.publica};
  }
  // An identifier whose place for 2.0.16 lies below or above one half.
  static std::string IdCuLoc(bool subJumatate) {
    for (int i = 0;; ++i) {
      const std::string id = "masina-" + std::to_string(i);
      if ((LoculInFlota(kScopEtapa, id, "2.0.16") < 0.5) == subJumatate) return id;
    }
  }

  std::shared_ptr<suport::JurnalPrins> jurnal = std::make_shared<suport::JurnalPrins>();
  suport::DirectorTemporar dir;
  Masina m;
  RabdareServer rabdare;
  Config cfg;
  std::string instalata = "2.0.15";
  Timp acum = Timp::DinUnix(1797325529, 0, 7200);
};

// Half-way through a 24-hour rollout: a machine whose place is inside takes 2.0.16, one outside
// stays, says until when, and downloads no package; a broker's request is not held.
TEST_F(Flota, EtapeleLasaNumaiLoculDinFractie) {
  const Json etapa = {{"inceput", acum.plus(-12h + 1min).rfc3339()}, {"ore", 24}};
  m.etapa = etapa;

  m.id = IdCuLoc(false);
  Stare s = ruleaza();
  EXPECT_EQ(s.Tinta, "");
  EXPECT_EQ(s.Faza, "");
  EXPECT_TRUE(s.Motiv.starts_with(
      "lansarea în etape a versiunii 2.0.16 a ajuns la 50% din calculatoare; aici vine de la "))
      << s.Motiv;
  EXPECT_EQ(m.pachete, 0);
  m.broker = "2.0.16";
  s = ruleaza();
  EXPECT_EQ(s.Tinta, "2.0.16");
  EXPECT_EQ(m.garzi, 1);
}

TEST_F(Flota, EtapeleLasaLoculDinauntru) {
  m.etapa = Json{{"inceput", acum.plus(-12h + 1min).rfc3339()}, {"ore", 24}};
  m.id = IdCuLoc(true);
  const Stare s = ruleaza();
  EXPECT_EQ(s.Tinta, "2.0.16");
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(m.garzi, 1);
}

// A staged version is downloaded only from a manifest at most an hour old and installed only from
// one at most 15 minutes old: a machine whose place comes in later than that after its download
// asks again first, so a pause, a withdrawal or a busy server published meanwhile keeps it where
// it is; a younger copy serves.
TEST_F(Flota, EtapaSeIaNumaiDinManifestProaspat) {
  enum class Apoi { Nimic, Oprita, Retrasa, Ocupat };
  struct Caz {
    const char* nume;
    double ore;  // after the first download, this machine's place comes in
    Apoi apoi;
    int manifeste, pachete, garzi;
    const char* motiv;  // the start of the reason
  };
  const char* oprita =
      "lansarea în etape a versiunii 2.0.16 a ajuns la 50% din calculatoare și e oprită";
  const Caz cazuri[] = {
      {"copie de 6 minute", 0.1, Apoi::Nimic, 1, 2, 1, ""},
      {"copie de 30 de minute", 0.5, Apoi::Nimic, 2, 2, 1, ""},
      {"copie de 30 de minute, oprita intre timp", 0.5, Apoi::Oprita, 2, 2, 0, oprita},
      {"copie de 2 ore", 2, Apoi::Nimic, 2, 2, 1, ""},
      {"copie de 2 ore, oprita intre timp", 2, Apoi::Oprita, 2, 0, 0, oprita},
      {"copie de 2 ore, retrasa intre timp", 2, Apoi::Retrasa, 2, 0, 0, ""},
      {"copie de 2 ore, serverul ocupat", 2, Apoi::Ocupat, 2, 0, 0,
       "manifestul nu s-a putut descărca: GET x: 503 Service Unavailable; cer manifestul din "
       "nou la "},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    masinaNoua();
    const Timp primul = acum.plus(1min);
    m.etapa = Json{{"inceput", primul.plus(-12h).rfc3339()}, {"ore", 24}};
    // A place that the share, 50% at the first download, reaches `c.ore` hours later.
    const double loc = 0.5 + c.ore / 24;
    for (int i = 0;
         m.id.empty() || std::abs(LoculInFlota(kScopEtapa, m.id, "2.0.16") - loc) > 0.01 / 24;
         ++i) {
      m.id = "masina-" + std::to_string(i);
    }
    ASSERT_EQ(ruleaza().Tinta, "");
    ASSERT_EQ(m.manifeste, 1);
    switch (c.apoi) {
      case Apoi::Nimic:
        break;
      case Apoi::Oprita:
        (*m.etapa)["oprit_la"] = primul.rfc3339();
        break;
      case Apoi::Retrasa:
        m.canal = "2.0.15";
        m.retrase = {"2.0.16"};
        break;
      case Apoi::Ocupat:
        m.eroareManifest = Eroare("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
        m.eroareManifest->cuDetaliu("600");
        break;
    }
    // Just after the place comes in (within 36 seconds of `c.ore`).
    Stare s = ruleaza(std::chrono::duration_cast<platforma::Durata>(
        std::chrono::duration<double, std::ratio<3600>>(c.ore + 0.02)));
    EXPECT_EQ(m.manifeste, c.manifeste);
    // The new version's package and the rollback package.
    EXPECT_EQ(m.pachete, c.pachete);
    EXPECT_EQ(m.garzi, c.garzi) << s.Motiv;
    EXPECT_TRUE(s.Motiv.starts_with(c.motiv)) << s.Motiv;
    if (c.garzi == 0) {
      EXPECT_NE(s.Faza, faza::kInstaleaza);
    }
    // Nor does the next minute act on the old copy, or ask a server that asked to wait.
    s = ruleaza();
    EXPECT_EQ(m.manifeste, c.manifeste);
    EXPECT_EQ(m.garzi, c.garzi) << s.Motiv;
  }
}

// The morning after a night off, a new version waits a share of the night, at most 4 hours, from
// the machine's place before its first download; a machine that never ran a cycle, a broker's
// request and the move off a withdrawn version do not wait.
TEST_F(Flota, ImprastiereaDimineataDupaONoapte) {
  struct Caz {
    const char* nume;
    bool noapte;  // a manifest was downloaded 8 hours before
    bool broker, retrasa;
    bool asteapta;
  };
  const Caz cazuri[] = {
      {"dupa o noapte", true, false, false, true},
      {"niciun manifest pana acum", false, false, false, false},
      {"cererea brokerului", true, true, false, false},
      {"de pe o versiune retrasa", true, false, true, false},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    masinaNoua();
    if (c.noapte) {
      m.canal = "2.0.15";
      ASSERT_EQ(ruleaza().Tinta, "");
      acum = acum.plus(8h);
    }
    m.canal = "2.0.16";
    if (c.broker) m.broker = "2.0.16";
    if (c.retrasa) m.retrase = {"2.0.15"};
    Stare s = ruleaza();
    EXPECT_EQ(s.Tinta, "2.0.16");
    if (!c.asteapta) {
      EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
      continue;
    }
    const Timp pana = s.ImprastierePanaLa;
    EXPECT_TRUE(acum.inainte(pana));
    EXPECT_FALSE(acum.plus(4h).inainte(pana));
    EXPECT_EQ(s.Motiv, "versiunea 2.0.16 e nouă; o descarc de la " + pana.rfc3339() +
                           ", ca să nu descarce toate calculatoarele deodată");
    EXPECT_EQ(s.Faza, "");
    EXPECT_EQ(m.pachete, 0);
    if (acum.plus(1s).inainte(pana)) {
      s = ruleaza(pana.minus(acum) - 1s);
      EXPECT_EQ(m.pachete, 0);
      EXPECT_EQ(s.ImprastierePanaLa, pana);
    }
    s = ruleaza(pana.minus(acum));
    EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
    EXPECT_TRUE(s.ImprastierePanaLa.zero());
  }
}

// A 503 with Retry-After 600: nothing is asked of the server for ten minutes and the machine's
// share of one more, then it is asked again; the state says why and until when.
TEST_F(Flota, ServerulOcupatNuEIntrebatPanaLaReiaDupa) {
  Eroare ocupat("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
  ocupat.cuDetaliu("600");
  m.eroareManifest = ocupat;
  Stare s = ruleaza();
  const Timp primul = acum;
  const Timp pana = rabdare.manifestDupa();
  EXPECT_FALSE(pana.inainte(primul.plus(600s)));
  EXPECT_FALSE(primul.plus(660s).inainte(pana));
  const std::string motiv =
      "manifestul nu s-a putut descărca: GET x: 503 Service Unavailable; cer manifestul din nou "
      "la " +
      pana.rfc3339();
  EXPECT_EQ(s.Motiv, motiv);
  while (acum.plus(1min).inainte(pana)) s = ruleaza();
  EXPECT_EQ(m.manifeste, 1);
  EXPECT_EQ(s.Motiv, motiv);
  m.eroareManifest.reset();
  s = ruleaza(pana.minus(acum));
  EXPECT_EQ(m.manifeste, 2);
  EXPECT_EQ(s.Tinta, "2.0.16");
}

// A refused manifest is asked after 1, 2, 4 ... minutes (each within a fifth, at most hourly)
// instead of every minute; once it is good again the machine goes on at the end of the step.
TEST_F(Flota, ManifestulRefuzatSeCereTotMaiRar) {
  m.manifestStricat = true;
  for (int i = 0; i < 45; ++i) ruleaza();
  // At 0, ~1, ~3, ~7, ~15, ~31 minutes; the next is 50 minutes or more after the first.
  EXPECT_EQ(m.manifeste, 6);
  m.manifestStricat = false;
  const Timp urmatoarea = rabdare.manifestDupa();
  Stare s = ruleaza(urmatoarea.minus(acum) - 1s);
  EXPECT_EQ(m.manifeste, 6);
  EXPECT_TRUE(
      s.Motiv.starts_with("semnătura manifestului nu trece cu nicio cheie cunoscută; cer "
                          "manifestul din nou la "))
      << s.Motiv;
  s = ruleaza(1s);
  EXPECT_EQ(m.manifeste, 7);
  EXPECT_EQ(s.Tinta, "2.0.16");
}

// The retry policy followed through cycles: a version fails, is held for 24 hours keeping its
// phase and reason and downloading nothing, is tried again at exactly 24 hours, fails again, is
// abandoned, and a newer version then installs.
TEST_F(Flota, PoliticaDeReincercarePrinCicluri) {
  m.canal = "2.0.16";
  Stare s = ruleaza();
  ASSERT_EQ(s.Faza, faza::kInstaleaza);
  const auto esueaza = [&] {
    ASSERT_TRUE(IncheieGarda(caleStare(), "2.0.16", Rezultat{faza::kRevenit, "reinstalat"},
                             acum.plus(1min)));
  };
  esueaza();
  const Timp esec = acum.plus(1min);
  const int garzi = m.garzi;
  struct Pas {
    platforma::Durata dela;  // after the failure
    const char* faza;
    const char* motiv;
    int garziNoi;
  };
  const Pas pasi[] = {
      {2min, faza::kRevenit, "un eșec pe 2.0.16 în ultimele 24 de ore", 0},
      {23h + 59min, faza::kRevenit, "un eșec pe 2.0.16 în ultimele 24 de ore", 0},
      {24h, faza::kInstaleaza, "", 1},
  };
  for (const auto& p : pasi) {
    const int pacheteInainte = m.pachete;
    s = ruleaza(esec.plus(p.dela).minus(acum));
    EXPECT_EQ(s.Faza, p.faza) << std::chrono::duration_cast<std::chrono::minutes>(p.dela).count();
    EXPECT_EQ(s.Motiv, p.motiv);
    EXPECT_EQ(s.Tinta, "2.0.16");
    EXPECT_EQ(m.pachete, pacheteInainte);
    EXPECT_EQ(m.garzi - garzi, p.garziNoi);
  }
  esueaza();
  for (const auto dupa : {1h, 25h, 200h}) {
    s = ruleaza(dupa);
    EXPECT_EQ(s.Faza, faza::kRevenit);
    EXPECT_EQ(s.Motiv, "două eșecuri pe 2.0.16: aștept o versiune nouă");
  }
  EXPECT_EQ(m.garzi - garzi, 1);

  // 2.0.17 comes with the next manifest, 7 hours after the last: tried once its spread is over.
  m.canal = "2.0.17";
  s = ruleaza(7h);
  EXPECT_EQ(s.Tinta, "2.0.17");
  if (!s.ImprastierePanaLa.zero()) s = ruleaza(s.ImprastierePanaLa.minus(acum));
  EXPECT_EQ(s.Faza, faza::kInstaleaza);
  EXPECT_EQ(m.garzi - garzi, 2);
}

// A clock that ran ahead (by an hour, a day, a year) and was set back left instants in the state
// that lie after the clock: none holds the machine longer than its own rule from now on, and the
// log says so once.
TEST_F(Flota, TimpiiDinViitorNuSuntCrezuti) {
  enum class Ce { Manifest, Instaleaza, Esec, Blocat, AsteaptaLiber, Imprastiere, Server };
  struct Caz {
    const char* nume;
    Ce ce;
    // When the machine acts again: its rule's span from the first cycle after the clock was set
    // back, which counts the instant as its own.
    platforma::Durata dupa;
  };
  const Caz cazuri[] = {
      {"manifest_la", Ce::Manifest, 0min},
      {"la, faza instaleaza", Ce::Instaleaza, 15min},
      {"esec_la", Ce::Esec, 24h},
      {"blocat_la", Ce::Blocat, 24h},
      {"asteapta_de_la", Ce::AsteaptaLiber, 48h},
      {"imprastiere_pana_la", Ce::Imprastiere, 4h},
      {"server_dupa", Ce::Server, 6h},
  };
  for (const platforma::Durata inainte :
       {platforma::Durata(1h), platforma::Durata(24h), platforma::Durata(24h * 365)}) {
    for (const auto& c : cazuri) {
      SCOPED_TRACE(std::string(c.nume) + ", ceasul a fost înainte cu " +
                   std::to_string(std::chrono::duration_cast<std::chrono::hours>(inainte).count()) +
                   " h");
      masinaNoua();
      jurnal->linii.clear();
      agentOcupat();
      ASSERT_EQ(ruleaza().Faza, faza::kAsteaptaLiber);
      const Timp viitor = acum.plus(inainte);
      Stare s = stare();
      s.La = acum;
      m.agent = {};
      switch (c.ce) {
        case Ce::Manifest:
          s.ManifestLa = viitor;
          break;
        case Ce::Instaleaza:
          s.Faza = faza::kInstaleaza;
          s.La = viitor;
          break;
        case Ce::Esec:
          s.Faza = faza::kRevenit;
          s.Incercari["2.0.16"] = 1;
          s.EsecLa["2.0.16"] = viitor;
          break;
        case Ce::Blocat:
          s.Faza = faza::kBlocat;
          s.BlocatLa["2.0.16"] = viitor;
          break;
        case Ce::AsteaptaLiber:
          s.AsteaptaDeLa = viitor;
          // A request every few minutes: only the 48 hours of waiting let the guard start.
          m.agent = {true, 0, acum.plus(1min + c.dupa), false};
          break;
        case Ce::Imprastiere:
          s.ImprastierePanaLa = viitor;
          break;
        case Ce::Server:
          s.ServerDupa = viitor;
          std::filesystem::remove_all(
              platforma::CaleDin(platforma::Alatura(cfg.Director, "descarcari")));
          break;
      }
      scrie(s);
      // The machine starts again with the clock set right.
      rabdare = RabdareServer();
      const int manifeste = m.manifeste;
      const int pachete = m.pachete;
      s = ruleaza();
      if (c.dupa > 0min) {
        EXPECT_EQ(m.garzi, 0);
        EXPECT_EQ(m.pachete, pachete);
        s = ruleaza(c.dupa);
      }
      switch (c.ce) {
        case Ce::Manifest:
          EXPECT_EQ(m.manifeste, manifeste + 1);
          break;
        case Ce::Server:
          EXPECT_GT(m.pachete, pachete);
          break;
        default:
          EXPECT_EQ(m.garzi, 1) << s.Motiv;
          EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
      }
      // Written back as now: no cycle sees them again.
      for (const Timp& t : {s.La, s.ManifestLa, s.AsteaptaDeLa, s.ImprastierePanaLa}) {
        EXPECT_FALSE(acum.plus(6h).inainte(t)) << t.rfc3339();
      }
      for (const auto* d : {&s.EsecLa, &s.BlocatLa}) {
        for (const auto& [v, la] : *d) EXPECT_FALSE(acum.inainte(la)) << v;
      }
      ruleaza();
      const auto spuse = std::count(
          jurnal->linii.begin(), jurnal->linii.end(),
          "[actualizare] stare.json are timpi de după ceasul de acum (ceasul a fost dat înapoi): "
          "îi socotesc de acum");
      EXPECT_EQ(spuse, c.ce == Ce::Server || (c.ce == Ce::Imprastiere && inainte < 4h) ? 0 : 1);
    }
  }
}

// Every failed package download backs off (about 1, 2, 4 ... minutes, at most hourly): the
// target's and the rollback package's, whatever the failure; a busy server's Retry-After holds
// the package path as it holds the manifest; a rollback package whose bytes do not match is not
// fetched again under the same seq. An hour of a busy agent, one cycle a minute.
TEST_F(Flota, DescarcarileEsuateSeAmana) {
  struct Caz {
    const char* nume;
    const char* versiune;  // 2.0.16 the target, 2.0.15 the installed version's package
    std::optional<Eroare> eroare;
    const char* reiaDupa;
    int cereriMaxim;
  };
  const Eroare lipsa("pachetul 2.0.16: 404 Not Found");
  const Eroare rupt("legătura s-a întrerupt");
  const Eroare ocupat("pachetul: 503 Service Unavailable", platforma::Fel::ServerOcupat);
  const Caz cazuri[] = {
      {"tinta lipsa", "2.0.16", lipsa, "", 7},
      {"tinta, legatura rupta", "2.0.16", rupt, "", 7},
      {"tinta, serverul ocupat 40 de minute", "2.0.16", ocupat, "2400", 2},
      {"intoarcerea lipsa", "2.0.15", lipsa, "", 7},
      {"intoarcerea, serverul ocupat 40 de minute", "2.0.15", ocupat, "2400", 2},
      {"intoarcerea cu alti octeti", "2.0.15", std::nullopt, "", 1},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    masinaNoua();
    agentOcupat();
    if (c.eroare) {
      Eroare e = *c.eroare;
      if (*c.reiaDupa) e.cuDetaliu(c.reiaDupa);
      m.eroriPachet.emplace(c.versiune, e);
    } else {
      m.servit[c.versiune] = "nu e instalatorul";
    }
    for (int i = 0; i < 60; ++i) {
      ruleaza();
      if (*c.reiaDupa && i < 39) {
        // Nothing at all is asked while the server holds.
        EXPECT_EQ(m.manifeste, 1) << i;
        EXPECT_EQ(m.cereriPachet[c.versiune], 1) << i;
      }
    }
    EXPECT_GE(m.cereriPachet[c.versiune], 1);
    EXPECT_LE(m.cereriPachet[c.versiune], c.cereriMaxim);
    if (std::string(c.versiune) == "2.0.15") {
      // The target's package came and waits for the agent.
      EXPECT_EQ(m.cereriPachet["2.0.16"], 1);
      EXPECT_EQ(stare().Faza, faza::kAsteaptaLiber);
    }
  }

  // The refused rollback package is fetched again under the next seq.
  m.seq = 6;
  m.servit.clear();
  ruleaza(7h);
  EXPECT_EQ(m.cereriPachet["2.0.15"], 2);
  EXPECT_TRUE(stare().IntoarcereRefuzata.empty());
}

// A restarted service (a crash, a patch night) asks nothing that the one before was told not to
// ask, nor sooner than its back-off: what it keeps lives in the state file.
TEST_F(Flota, RepornireaNuIntreabaMaiDevreme) {
  struct Caz {
    const char* nume;
    bool manifest;  // the manifest fails; else the target's package
    bool ocupat;    // 503 with Retry-After 3600; else a plain failure that backs off
  };
  const Caz cazuri[] = {{"manifest, Retry-After", true, true},
                        {"manifest refuzat, revenire", true, false},
                        {"pachet, Retry-After", false, true},
                        {"pachet lipsa, revenire", false, false}};
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    masinaNoua();
    Eroare e = c.ocupat ? Eroare("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat)
                        : Eroare("pachetul 2.0.16: 404 Not Found");
    if (c.ocupat) e.cuDetaliu("3600");
    if (c.manifest && c.ocupat) m.eroareManifest = e;
    if (c.manifest && !c.ocupat) m.manifestStricat = true;
    if (!c.manifest) m.eroriPachet.emplace("2.0.16", e);
    ruleaza();
    ruleaza();
    ruleaza();
    const Timp pana = c.manifest ? rabdare.manifestDupa() : rabdare.pachetDupa();
    ASSERT_TRUE(acum.inainte(pana));
    const int cereri = m.manifeste + m.pachete;
    rabdare = RabdareServer();  // the service starts again
    while (acum.plus(1min).inainte(pana)) ruleaza();
    EXPECT_EQ(m.manifeste + m.pachete, cereri);
    m.eroareManifest.reset();
    m.manifestStricat = false;
    m.eroriPachet.clear();
    const Stare s = ruleaza(pana.minus(acum));
    EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
  }
}

// Through a cache, the new manifest may come for a minute with the signature of the one before.
// The machine keeps its good copy meanwhile and has the new one within minutes, not 6 hours on.
TEST_F(Flota, PerecheNepotrivitaSeReiaInMinute) {
  m.canal = "2.0.15";
  ruleaza();
  ASSERT_EQ(m.manifeste, 1);
  const std::string veche = m.DescarcaManifest().value().semnatura;
  m.manifeste = 0;
  m.seq = 6;
  m.canal = "2.0.16";
  m.semnaturaVeche = veche;
  Stare s = ruleaza(6h + 40min);
  EXPECT_EQ(m.manifeste, 1);
  EXPECT_EQ(s.Tinta, "");
  m.semnaturaVeche.reset();
  // The cache serves the pair again after a minute.
  for (int i = 0; i < 5 && s.SeqMaxim != 6; ++i) s = ruleaza();
  EXPECT_EQ(s.SeqMaxim, 6u);
  EXPECT_EQ(s.Tinta, "2.0.16");

  // A manifest that stays refused is not asked every hour: after a few tries the copy serves until
  // the next 6-hour turn.
  m.manifestStricat = true;
  m.seq = 7;
  m.manifeste = 0;
  for (int i = 0; i < 6 * 60; ++i) ruleaza(1min);
  EXPECT_LE(m.manifeste, 4);
}

// A busy agent keeps a staged version's checked package waiting for days without a manifest
// request an hour; the age of the copy is checked again only before the guard starts.
TEST_F(Flota, AsteptareaAgentuluiNuCereManifestul) {
  m.etapa = Json{{"inceput", acum.plus(-12h).rfc3339()}, {"ore", 24}};
  m.id = IdCuLoc(true);
  agentOcupat();
  ASSERT_EQ(ruleaza().Faza, faza::kAsteaptaLiber);
  ASSERT_EQ(m.manifeste, 1);
  for (int i = 0; i < 3 * 60; ++i) ruleaza();
  EXPECT_EQ(m.manifeste, 1);
  EXPECT_EQ(m.pachete, 2);
  m.agent = {};
  const Stare s = ruleaza();
  EXPECT_EQ(m.manifeste, 2);
  EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
}

// A machine whose place came in while it was off waits a share of that backlog, at most 4 hours,
// drawn from its place; one that was on, or whose place came in less than an hour before it came
// back, does not.
TEST_F(Flota, RestantaSeImprastie) {
  struct Caz {
    const char* nume;
    platforma::Durata oprita;  // off for this long before the cycle that sees its place
    platforma::Durata venit;   // its place came in this long before that cycle
    platforma::Durata maxim;   // the longest wait
  };
  const Caz cazuri[] = {
      {"pornita tot timpul", 1min, 30s, 0min},
      {"locul a venit cu 30 de minute inainte", 10h, 30min, 0min},
      {"locul a venit cu 3 ore inainte", 10h, 3h, 3h},
      {"locul a venit cu 9 ore inainte", 10h, 9h, 4h},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    std::set<std::int64_t> asteptari;
    for (int i = 0; i < 8; ++i) {
      masinaNoua();
      m.id = "masina-" + std::to_string(i);
      const double loc = LoculInFlota(kScopEtapa, m.id, "2.0.16");
      // A 24-hour rollout that passes this place `c.venit` before the machine comes back.
      const Timp revine = acum.plus(1min).plus(c.oprita);
      const auto dupaLoc = std::chrono::duration_cast<platforma::Durata>(
          std::chrono::duration<double, std::ratio<3600>>(24 * loc));
      m.etapa = Json{{"inceput", revine.plus(-c.venit - dupaLoc).rfc3339()}, {"ore", 24}};
      ASSERT_EQ(ruleaza().Tinta, "");
      const Stare s = ruleaza(c.oprita);
      ASSERT_EQ(s.Tinta, "2.0.16") << s.Motiv;
      const platforma::Durata asteapta =
          s.ImprastierePanaLa.zero() ? platforma::Durata(0) : s.ImprastierePanaLa.minus(acum);
      EXPECT_LE(asteapta, c.maxim);
      EXPECT_EQ(m.pachete, asteapta > platforma::Durata(0) ? 0 : 2);
      asteptari.insert(std::chrono::duration_cast<std::chrono::seconds>(asteapta).count());
    }
    // Spread over the backlog, not one minute for all, nor within a fixed half hour.
    EXPECT_EQ(asteptari.size(), c.maxim > 0min ? 8u : 1u);
    EXPECT_GE(*asteptari.rbegin(),
              std::chrono::duration_cast<std::chrono::seconds>(c.maxim).count() / 2);
  }
}

// The manifest's interval: 6 hours lengthened by up to 36 minutes from the machine's place,
// different for different machines, never shorter.
TEST(IntervalManifest, SaseOrePlusOZecimeDinLoc) {
  Stare s;
  s.ManifestLa = Timp::DinUnix(1797325529, 0, 7200);
  std::set<std::int64_t> intervale;
  for (int i = 0; i < 40; ++i) {
    const auto d =
        UrmatorulManifest(s, LocInterval("masina-" + std::to_string(i))).minus(s.ManifestLa);
    EXPECT_GE(d, 6h);
    EXPECT_LE(d, 6h + 36min);
    intervale.insert(std::chrono::duration_cast<std::chrono::seconds>(d).count());
  }
  EXPECT_GT(intervale.size(), 35u);
}

}  // namespace
}  // namespace actualizare
