// Rollouts in stages: places in the fleet, the share reached, which targets wait, and the key's
// reading and validation.
#include "actualizare/etape.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "platforma/json.h"
#include "tests/suport/moment.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;
using suport::La;

TEST(LoculInFlota, StabilPentruOMasinaSiOVersiuneAltulIntreVersiuni) {
  const double loc = LoculInFlota(kScopEtapa, "4c4c4544-0042-3510-8056-b4c04f4d3332", "2.0.16");
  EXPECT_EQ(loc, LoculInFlota(kScopEtapa, "4c4c4544-0042-3510-8056-b4c04f4d3332", "2.0.16"));
  EXPECT_NE(loc, LoculInFlota(kScopEtapa, "4c4c4544-0042-3510-8056-b4c04f4d3332", "2.0.17"));
  EXPECT_NE(loc, LoculInFlota(kScopRevenire, "4c4c4544-0042-3510-8056-b4c04f4d3332", "2.0.16"));
  EXPECT_NE(loc, LoculInFlota(kScopEtapa, "4c4c4544-0042-3510-8056-b4c04f4d3333", "2.0.16"));
  // No split of the parts gives the same text.
  EXPECT_NE(LoculInFlota(kScopEtapa, "ab", "c"), LoculInFlota(kScopEtapa, "a", "bc"));
  EXPECT_LT(LoculInFlota(kScopEtapa, "", "2.0.16"), 1.0);
  EXPECT_GT(LoculInFlota(kScopEtapa, "", "2.0.16"), 0.999999);

  // Spread over the fleet: a tenth of 2000 machines falls in each tenth, within a fair margin.
  int zecimi[10] = {};
  std::set<double> distincte;
  for (int i = 0; i < 2000; ++i) {
    const double l = LoculInFlota(kScopEtapa, "masina-" + std::to_string(i), "2.0.16");
    ASSERT_GE(l, 0.0);
    ASSERT_LT(l, 1.0);
    ++zecimi[static_cast<int>(l * 10)];
    distincte.insert(l);
  }
  EXPECT_EQ(distincte.size(), 2000u);
  for (int z : zecimi) {
    EXPECT_GT(z, 140);
    EXPECT_LT(z, 260);
  }
}

TEST(FractiaAtinsa, Tabel) {
  const EtapaLansare e{"2026-12-01T00:00:00Z", 24, ""};
  const EtapaLansare oprita{"2026-12-01T00:00:00Z", 24, "2026-12-01T06:00:00Z"};
  struct Caz {
    const char* nume;
    EtapaLansare e;
    const char* acum;
    double fractie;
  };
  const Caz cazuri[] = {
      {"inainte de inceput", e, "2026-11-30T23:00:00Z", 0},
      {"la inceput", e, "2026-12-01T00:00:00Z", 0},
      {"la un sfert", e, "2026-12-01T06:00:00Z", 0.25},
      {"alt decalaj", e, "2026-12-01T14:00:00+02:00", 0.5},
      {"la capat", e, "2026-12-02T00:00:00Z", 1},
      {"dupa capat", e, "2026-12-09T00:00:00Z", 1},
      {"oprita isi pastreaza fractia", oprita, "2026-12-05T00:00:00Z", 0.25},
      {"oprita in viitor nu conteaza inca", oprita, "2026-12-01T03:00:00Z", 0.125},
  };
  for (const auto& c : cazuri) {
    EXPECT_DOUBLE_EQ(FractiaAtinsa(c.e, La(c.acum)), c.fractie) << c.nume;
  }
}

// The example's manifest: "toti" 2.0.16 in stages over 24 hours from 2026-12-01T00:00:00Z,
// installed 2.0.15.
Manifest CuEtape(std::optional<EtapaLansare> etapa, std::vector<std::string> retrase = {}) {
  Manifest m;
  m.Canale = {{"toti", "2.0.16"}};
  for (const char* v : {"2.0.15", "2.0.16"}) m.Versiuni[v] = {};
  m.Versiuni["2.0.16"].Etapa = std::move(etapa);
  m.Retrase = std::move(retrase);
  return m;
}

TEST(AsteaptaEtapa, Tabel) {
  const std::string id = "masina-din-test";
  const double loc = LoculInFlota(kScopEtapa, id, "2.0.16");
  const Timp inceput = La("2026-12-01T00:00:00Z");
  // The moment the share passes this machine's place.
  const Timp locului = inceput.plus(std::chrono::duration_cast<platforma::Durata>(
      std::chrono::duration<double>(24 * 3600 * loc)));
  const std::string opritaInainte = locului.plus(-1min).rfc3339();
  const std::string opritaDupa = locului.plus(1min).rfc3339();
  const EtapaLansare e{"2026-12-01T00:00:00Z", 24, ""};
  const EtapaLansare viitoare{"2026-12-03T00:00:00Z", 24, ""};
  struct Caz {
    const char* nume;
    Manifest m;
    Timp acum;
    bool broker;
    std::string instalata;
    bool asteapta;
  };
  const Caz cazuri[] = {
      {"locul chiar in fractie", CuEtape(e), locului.plus(1min), false, "2.0.15", false},
      {"locul chiar in afara", CuEtape(e), locului.plus(-1min), false, "2.0.15", true},
      {"terminata", CuEtape(e), La("2026-12-02T00:00:00Z"), false, "2.0.15", false},
      {"incepe in viitor", CuEtape(viitoare), La("2026-12-02T23:00:00Z"), false, "2.0.15", true},
      {"oprita inainte de loc", CuEtape(EtapaLansare{e.Inceput, 24, opritaInainte}),
       La("2026-12-09T00:00:00Z"), false, "2.0.15", true},
      // A pause stops the machines already inside the share too, and a clock that is behind
      // the pause's time does not undo it.
      {"oprita dupa loc", CuEtape(EtapaLansare{e.Inceput, 24, opritaDupa}),
       La("2026-12-09T00:00:00Z"), false, "2.0.15", true},
      {"oprita in viitorul ceasului", CuEtape(EtapaLansare{e.Inceput, 24, opritaDupa}),
       locului.plus(-30min), false, "2.0.15", true},
      {"oprita dar ceruta de broker", CuEtape(EtapaLansare{e.Inceput, 24, opritaInainte}),
       La("2026-12-09T00:00:00Z"), true, "2.0.15", false},
      {"cerere a brokerului", CuEtape(viitoare), La("2026-12-01T00:00:00Z"), true, "2.0.15", false},
      {"instalata retrasa", CuEtape(viitoare, {"2.0.15"}), La("2026-12-01T00:00:00Z"), false,
       "2.0.15", false},
      {"fara etape", CuEtape(std::nullopt), La("2026-12-01T00:00:00Z"), false, "2.0.15", false},
  };
  for (const auto& c : cazuri) {
    const std::string de = AsteaptaEtapa(c.m, "2.0.16", c.instalata, c.broker, id, c.acum);
    EXPECT_EQ(!de.empty(), c.asteapta) << c.nume << ": " << de;
  }

  // The reasons say how far the rollout is and when this machine's turn comes.
  const Timp acum = La("2026-12-01T02:00:00+02:00");
  EXPECT_EQ(
      AsteaptaEtapa(CuEtape(e), "2.0.16", "2.0.15", false, id, acum),
      "lansarea în etape a versiunii 2.0.16 a ajuns la 0% din calculatoare; aici vine de la " +
          acum.plus(locului.minus(acum)).rfc3339());
  EXPECT_EQ(acum.plus(locului.minus(acum)).decalaj(), 7200);
  EXPECT_EQ(AsteaptaEtapa(CuEtape(EtapaLansare{e.Inceput, 24, "2026-12-01T00:00:00Z"}), "2.0.16",
                          "2.0.15", false, id, acum),
            "lansarea în etape a versiunii 2.0.16 a ajuns la 0% din calculatoare și e oprită; "
            "aici vine după reluare");
  // A machine without an identifier comes last, when the rollout is complete.
  EXPECT_NE(AsteaptaEtapa(CuEtape(e), "2.0.16", "2.0.15", false, "", La("2026-12-01T23:59:00Z")),
            "");
  EXPECT_EQ(AsteaptaEtapa(CuEtape(e), "2.0.16", "2.0.15", false, "", La("2026-12-02T00:00:00Z")),
            "");
}

// The key as signed manifests carry it: read, validated like every other entry, and absent in
// manifests that predate it.
TEST(EtapaInManifest, CitireSiValidare) {
  using platforma::Json;
  const Json pachet = {{"cale", "rudad-evorizo/2.0.16/setup.exe"},
                       {"sha256", std::string(64, 'a')},
                       {"octeti", 1024}};
  const auto document = [&](const Json& etapa) {
    Json m = {{"schema", 1},
              {"seq", 7},
              {"emis_la", "2026-12-01T10:00:00+02:00"},
              {"canale", {{"toti", "2.0.16"}}},
              {"minim", "2.0.14"}};
    m["versiuni"]["2.0.16"] = {{"windows", pachet}, {"mac", pachet}};
    if (!etapa.is_null()) m["versiuni"]["2.0.16"]["etapa"] = etapa;
    return m.dump();
  };
  struct Caz {
    const char* nume;
    Json etapa;
    std::optional<EtapaLansare> citita;
    std::vector<std::string> probleme;
  };
  const Caz cazuri[] = {
      {"fara cheie", nullptr, std::nullopt, {}},
      {"in curs",
       {{"inceput", "2026-12-01T00:00:00Z"}, {"ore", 24}},
       EtapaLansare{"2026-12-01T00:00:00Z", 24, ""},
       {}},
      {"oprita",
       {{"inceput", "2026-12-01T00:00:00Z"},
        {"ore", 24},
        {"oprit_la", "2026-12-01T05:00:00+01:00"}},
       EtapaLansare{"2026-12-01T00:00:00Z", 24, "2026-12-01T05:00:00+01:00"},
       {}},
      {"inceput lipsa", {{"ore", 24}}, EtapaLansare{"", 24, ""}, {"2.0.16/etapa: inceput invalid"}},
      {"ore zero si oprita inainte de inceput",
       {{"inceput", "2026-12-01T00:00:00Z"}, {"ore", 0}, {"oprit_la", "2026-11-30T00:00:00Z"}},
       EtapaLansare{"2026-12-01T00:00:00Z", 0, "2026-11-30T00:00:00Z"},
       {"2.0.16/etapa: ore invalide", "2.0.16/etapa: oprit_la invalid"}},
      {"ore peste un an",
       {{"inceput", "2026-12-01T00:00:00Z"}, {"ore", kOreEtapaMaxim + 1}},
       EtapaLansare{"2026-12-01T00:00:00Z", kOreEtapaMaxim + 1, ""},
       {"2.0.16/etapa: ore invalide"}},
      {"oprit_la fara forma",
       {{"inceput", "2026-12-01T00:00:00Z"}, {"ore", 2}, {"oprit_la", "ieri"}},
       EtapaLansare{"2026-12-01T00:00:00Z", 2, "ieri"},
       {"2.0.16/etapa: oprit_la invalid"}},
  };
  for (const auto& c : cazuri) {
    const auto m = CitesteManifest(document(c.etapa));
    ASSERT_TRUE(m) << c.nume << ": " << m.error().text();
    EXPECT_EQ(m->Versiuni.at("2.0.16").Etapa, c.citita) << c.nume;
    EXPECT_EQ(valideaza(*m), c.probleme) << c.nume;
  }
  // A value of the wrong type makes the document unreadable, as for every other key.
  EXPECT_FALSE(CitesteManifest(document(Json{{"inceput", "2026-12-01T00:00:00Z"}, {"ore", "24"}})));
  EXPECT_FALSE(CitesteManifest(document(Json("da"))));
}

}  // namespace
}  // namespace actualizare
