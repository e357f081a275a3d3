// The state file's exact form, its three read outcomes, and the retry policy.
#include "actualizare/stare.h"

#include <gtest/gtest.h>

#include <chrono>

#include "actualizare/inregistrari.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;
using suport::CitesteFisierTest;
using suport::DirectorTemporar;
using suport::ScrieFisierTest;

TEST(StareFisier, GolScrieDoarCelePatruChei) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieStarea(cale, Stare{}));
  EXPECT_EQ(CitesteFisierTest(cale),
            "{\n"
            "  \"instalata\": \"\",\n"
            "  \"asteapta_de_la\": \"0001-01-01T00:00:00Z\",\n"
            "  \"manifest_la\": \"0001-01-01T00:00:00Z\",\n"
            "  \"la\": \"0001-01-01T00:00:00Z\"\n"
            "}");
  EXPECT_FALSE(platforma::Exista(cale + ".nou"));
  auto citita = CitesteStarea(cale);
  ASSERT_TRUE(citita);
  EXPECT_EQ(*citita, Stare{});
  EXPECT_TRUE(citita->La.zero());
}

Stare StarePlina() {
  Stare s;
  s.Instalata = "2.0.14";
  s.Tinta = "2.0.15";
  s.Faza = faza::kRevenit;
  s.Motiv = "instalatorul a ieșit cu codul 1 <&>";
  s.Incercari = {{"2.0.9", 2}, {"2.0.15", 1}};
  s.EsecLa = {{"2.0.15", platforma::Timp::DinUnix(1781000000, 120000000, 7200)}};
  s.BlocatLa = {{"2.0.16", platforma::Timp::DinUnix(1781000100, 0, -18000)}};
  s.SeqMaxim = 18446744073709551615ULL;
  s.AsteaptaDeLa = platforma::Timp::DinUnix(1781000000, 1, 0);
  s.ManifestLa = platforma::Timp::DinUnix(1781000000, 999999999, 19800);
  s.TintaCeruta = "2.0.15";
  s.RefuzatLaSeq = 12;
  s.TintaLipsa = "2.0.17";
  s.ServerDupa = platforma::Timp::DinUnix(1781004200, 0, 7200);
  s.ServerOcupat = 1;
  s.ManifestDupa = platforma::Timp::DinUnix(1781003660, 0, 7200);
  s.EsecuriManifest = 2;
  s.PachetDupa = platforma::Timp::DinUnix(1781003720, 0, 7200);
  s.EsecuriPachet = 3;
  s.IntoarcereRefuzata = "2.0.14";
  s.IntoarcereRefuzataLaSeq = 12;
  s.La = platforma::Timp::DinUnix(1781003600, 0, 7200);
  return s;
}

TEST(StareFisier, PlinaInOrdineaCampurilor) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieStarea(cale, StarePlina()));
  EXPECT_EQ(CitesteFisierTest(cale),
            "{\n"
            "  \"instalata\": \"2.0.14\",\n"
            "  \"tinta\": \"2.0.15\",\n"
            "  \"faza\": \"revenit\",\n"
            "  \"motiv\": \"instalatorul a ieșit cu codul 1 \\u003c\\u0026\\u003e\",\n"
            "  \"incercari\": {\n"
            "    \"2.0.15\": 1,\n"
            "    \"2.0.9\": 2\n"
            "  },\n"
            "  \"esec_la\": {\n"
            "    \"2.0.15\": \"2026-06-09T12:13:20.12+02:00\"\n"
            "  },\n"
            "  \"blocat_la\": {\n"
            "    \"2.0.16\": \"2026-06-09T05:15:00-05:00\"\n"
            "  },\n"
            "  \"seq_maxim\": 18446744073709551615,\n"
            "  \"asteapta_de_la\": \"2026-06-09T10:13:20.000000001Z\",\n"
            "  \"manifest_la\": \"2026-06-09T15:43:20.999999999+05:30\",\n"
            "  \"tinta_ceruta\": \"2.0.15\",\n"
            "  \"refuzat_la_seq\": 12,\n"
            "  \"tinta_lipsa\": \"2.0.17\",\n"
            "  \"server_dupa\": \"2026-06-09T13:23:20+02:00\",\n"
            "  \"server_ocupat\": 1,\n"
            "  \"manifest_dupa\": \"2026-06-09T13:14:20+02:00\",\n"
            "  \"esecuri_manifest\": 2,\n"
            "  \"pachet_dupa\": \"2026-06-09T13:15:20+02:00\",\n"
            "  \"esecuri_pachet\": 3,\n"
            "  \"intoarcere_refuzata\": \"2.0.14\",\n"
            "  \"intoarcere_refuzata_la_seq\": 12,\n"
            "  \"la\": \"2026-06-09T13:13:20+02:00\"\n"
            "}");
  auto citita = CitesteStarea(cale);
  ASSERT_TRUE(citita) << citita.error().text();
  EXPECT_EQ(*citita, StarePlina());
}

TEST(StareFisier, FelulEseculuiDupaMotivSiNumaiCandE) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  Stare s;
  s.Motiv = "orice text";
  s.FelEsec = fel_esec::kManifestRefuzat;
  ASSERT_TRUE(ScrieStarea(cale, s));
  EXPECT_NE(CitesteFisierTest(cale).find("  \"motiv\": \"orice text\",\n"
                                         "  \"fel_esec\": \"manifest-refuzat\",\n"
                                         "  \"asteapta_de_la\""),
            std::string::npos)
      << CitesteFisierTest(cale);
  auto citita = CitesteStarea(cale);
  ASSERT_TRUE(citita);
  EXPECT_EQ(*citita, s);
  // A file from before the kind was kept reads with none, whatever its reason says.
  ScrieFisierTest(cale, R"({"motiv": "manifest vechi: seq 3, am văzut deja 7"})");
  citita = CitesteStarea(cale);
  ASSERT_TRUE(citita);
  EXPECT_EQ(citita->FelEsec, "");
}

TEST(StareFisier, Citire) {
  DirectorTemporar d;
  struct Caz {
    const char* nume;
    const char* continut;  // nullptr: no file
    bool ok;
  };
  const Caz cazuri[] = {
      {"absent", nullptr, true},
      {"gol", "", false},
      {"json stricat", "{\"instalata\": ", false},
      {"tip gresit", R"({"seq_maxim": -1})", false},
      {"timp stricat", R"({"la": "ieri"})", false},
      {"chei necunoscute si null", R"({"x": [1], "tinta": null, "instalata": "2.0.1"})", true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const auto cale = d.sub(std::string(c.nume) + ".json");
    if (c.continut) ScrieFisierTest(cale, c.continut);
    auto s = CitesteStarea(cale);
    EXPECT_EQ(bool(s), c.ok);
    if (!s) {
      EXPECT_TRUE(s.error().text().starts_with("stare.json nu se poate citi: "))
          << s.error().text();
      EXPECT_NE(s.error().interior(), nullptr);
    }
  }
  auto cuNecunoscute = CitesteStarea(d.sub("chei necunoscute si null.json"));
  ASSERT_TRUE(cuNecunoscute);
  EXPECT_EQ(cuNecunoscute->Instalata, "2.0.1");
  EXPECT_EQ(cuNecunoscute->Tinta, "");
}

TEST(StareFisier, CitireaUnuiDirectorDaEroareaCitirii) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  std::filesystem::create_directories(platforma::CaleDin(cale));
  auto s = CitesteStarea(cale);
  ASSERT_FALSE(s);
  EXPECT_FALSE(s.error().text().starts_with("stare.json nu se poate citi"));
}

TEST(StareFisier, ScriereEsuataPastreazaFisierulVechi) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieStarea(cale, StarePlina()));
  const auto inainte = CitesteFisierTest(cale);
  // A folder where the side file must go makes the write fail.
  std::filesystem::create_directories(platforma::CaleDin(cale + ".nou"));
  EXPECT_FALSE(ScrieStarea(cale, Stare{}));
  EXPECT_EQ(CitesteFisierTest(cale), inainte);
}

// The windows read a copy in the one folder users may read; a copy that cannot be written
// costs the windows their view, never the state.
TEST(StareFisier, CopiaFerestrelorDupaFiecareScriere) {
  DirectorTemporar d;
  const auto cale = d.sub("stare.json");
  const auto copie = CaleVederii(cale);
  EXPECT_EQ(copie, platforma::Alatura(d.sub("garda/fereastra"), "stare.json"));
  ASSERT_TRUE(ScrieStarea(cale, StarePlina()));
  EXPECT_EQ(CitesteFisierTest(copie), CitesteFisierTest(cale));
  EXPECT_FALSE(platforma::Exista(copie + ".nou"));

  // The windows' folder taken by a file: the state is written all the same, the failure logged.
  std::filesystem::remove_all(platforma::CaleDin(d.sub("garda")));
  ScrieFisierTest(d.sub("garda"), "");
  auto prins = std::make_shared<suport::JurnalPrins>();
  const auto vechi = platforma::SeteazaIesireaJurnalului(prins);
  const auto r = ScrieStarea(cale, Stare{.Instalata = "2.0.16"});
  platforma::SeteazaIesireaJurnalului(vechi);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(CitesteStarea(cale)->Instalata, "2.0.16");
  ASSERT_EQ(prins->linii.size(), 1u);
  EXPECT_TRUE(
      prins->linii[0].starts_with("[actualizare] copia stării pentru ferestre nu s-a scris: "))
      << prins->linii[0];
}

TEST(PoateIncerca, Limite) {
  const auto acum = platforma::Timp::DinUnix(1781000000, 0, 7200);
  const std::string v = "2.0.15";
  struct Caz {
    const char* nume;
    std::int64_t incercari;  // -1: no entry
    std::optional<platforma::Durata> esecInUrma, blocatInUrma;
    bool ok;
    const char* motiv;
  };
  const char* unEsec = "un eșec pe 2.0.15 în ultimele 24 de ore";
  const char* agatat = "agentul a fost agățat la ultima încercare; reîncerc după 24 de ore";
  const Caz cazuri[] = {
      {"nimic", -1, {}, {}, true, ""},
      {"un esec acum 23h59m", 1, 23h + 59min, {}, false, unEsec},
      {"un esec acum 24h - 1ns", 1, 24h - 1ns, {}, false, unEsec},
      {"un esec acum exact 24h", 1, 24h, {}, true, ""},
      {"un esec fara timp", 1, {}, {}, true, ""},
      {"doua esecuri, demult",
       2,
       1000h,
       {},
       false,
       "două eșecuri pe 2.0.15: aștept o versiune nouă"},
      {"blocat de curand, fara incercari", -1, {}, 1h, false, agatat},
      {"blocat inaintea numaratorii", 2, {}, 1h, false, agatat},
      {"blocat acum exact 24h", -1, {}, 24h, true, ""},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Stare s;
    // Entries of another version never matter.
    s.Incercari["2.0.16"] = 5;
    s.BlocatLa["2.0.16"] = acum;
    if (c.incercari >= 0) s.Incercari[v] = c.incercari;
    if (c.esecInUrma) s.EsecLa[v] = acum.plus(-*c.esecInUrma);
    if (c.blocatInUrma) s.BlocatLa[v] = acum.plus(-*c.blocatInUrma);
    const auto [ok, motiv] = s.PoateIncerca(v, acum);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(motiv, c.motiv);
  }
}

TEST(NoteazaEsec, CreeazaDictionareleSiNumara) {
  Stare s;
  const auto t1 = platforma::Timp::DinUnix(100);
  const auto t2 = platforma::Timp::DinUnix(200);
  s.NoteazaEsec("2.0.15", t1);
  EXPECT_EQ(s.Incercari.at("2.0.15"), 1);
  EXPECT_EQ(s.EsecLa.at("2.0.15"), t1);
  s.NoteazaEsec("2.0.15", t2);
  EXPECT_EQ(s.Incercari.at("2.0.15"), 2);
  EXPECT_EQ(s.EsecLa.at("2.0.15"), t2);
  EXPECT_EQ(s.Incercari.size(), 1u);
}

}  // namespace
}  // namespace actualizare
