// The operator's verdict and report over the states a machine can be in.
#include "actualizare/raport.h"

#include <gtest/gtest.h>

#include <chrono>

#include "actualizare/manifest.h"
#include "platforma/json.h"
#include "tests/suport/stari.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;

const Timp T = Timp::DinUnix(1797500000);  // the report's `acum`

Stare LaZi() {
  return suport::StareLaZi(T);
}

Stare CuTinta(const char* faza, std::string motiv) {
  return suport::StareCuTinta(T, faza, std::move(motiv));
}

struct Caz {
  const char* nume;
  Stare stare;
  Situatie sit;
  Verdict verdict;
  std::vector<std::string> randuri;  // what the text must hold
};

Situatie Merge() {
  return {.sursa = "/date/stare.json", .serviciuInregistrat = true, .serviciuRuleaza = true};
}

std::vector<Caz> Cazuri() {
  std::vector<Caz> c;
  c.push_back({"masina noua",
               Stare{},
               Merge(),
               Verdict::Lucreaza,
               {"versiunea instalată: necunoscută\n", "ultimul manifest: niciodată;",
                "următorul: la ciclul următor\n", "verdict: în lucru (niciun ciclu"}});
  {
    Situatie oprit = Merge();
    oprit.serviciuRuleaza = false;
    c.push_back({"serviciul oprit",
                 LaZi(),
                 oprit,
                 Verdict::CereOm,
                 {"serviciul: înregistrat, nu rulează\n", "de făcut: porniți serviciul"}});
  }
  c.push_back({"la zi",
               LaZi(),
               Merge(),
               Verdict::LaZi,
               {"starea: /date/stare.json\n", "versiunea instalată: 2.0.15\n", "ținta: niciuna\n",
                ", seq 7; următorul: " + T.plus(5h).dataSiOra() + "\n",
                "versiuni reținute: niciuna\n", "serviciul: înregistrat, rulează\n",
                "verdict: la zi (versiunea 2.0.15; la zi pe canalul toti)\n"}});
  {
    Stare s = CuTinta(faza::kAsteaptaLiber, "aștept: agentul e ocupat");
    s.AsteaptaDeLa = T.plus(-10min);
    s.TintaCeruta = "2.0.15";
    c.push_back({"asteapta liber",
                 s,
                 Merge(),
                 Verdict::Lucreaza,
                 {"ținta: 2.0.15 (cerută de broker)\n",
                  "faza: așteaptă ca agentul să fie liber; motiv: aștept: agentul e ocupat; "
                  "așteaptă din " +
                      T.plus(-10min).dataSiOra(),
                  "verdict: în lucru (spre 2.0.15"}});
  }
  c.push_back({"descarca",
               CuTinta(faza::kDescarca, ""),
               Merge(),
               Verdict::Lucreaza,
               {"ținta: 2.0.15 (versiunea canalului agentului)\n", "faza: descarcă pachetul;"}});
  c.push_back({"pachet refuzat",
               CuTinta(faza::kRefuzat, "pachet refuzat: SHA-256 diferit"),
               Merge(),
               Verdict::CereOm,
               {"verdict: cere un om (pachet refuzat: SHA-256 diferit)\n",
                "de făcut: publicați din nou pachetul versiunii 2.0.15"}});
  {
    Stare s = CuTinta(faza::kRevenit, "agentul nou nu răspunde");
    s.Incercari = {{"2.0.15", 2}};
    s.EsecLa = {{"2.0.15", T.plus(-2h)}};
    c.push_back({"versiune abandonata",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"versiuni reținute: 2.0.15 abandonată (două eșecuri pe 2.0.15",
                  "ultima gardă: 2.0.15: revenit (agentul nou nu răspunde)",
                  "de făcut: publicați o versiune mai nouă decât 2.0.15\n"}});
  }
  {
    Stare s = CuTinta(faza::kRevenit, "agentul nou nu răspunde");
    s.Incercari = {{"2.0.15", 1}};
    s.EsecLa = {{"2.0.15", T.plus(-2h)}};
    c.push_back({"un esec, reincearca",
                 s,
                 Merge(),
                 Verdict::Lucreaza,
                 {"reținută până la " + T.plus(22h).dataSiOra(),
                  "; reîncerc după " + T.plus(22h).dataSiOra() + ")\n"}});
  }
  {
    Stare s = CuTinta(faza::kBlocat, "agentul nu s-a închis");
    s.La = T.plus(-1h);
    s.BlocatLa = {{"2.0.15", T.plus(-1h)}, {"2.0.9", T.plus(-90h)}};
    c.push_back({"garda blocata",
                 s,
                 Merge(),
                 Verdict::Lucreaza,
                 {"versiuni reținute: 2.0.15 reținută până la " + T.plus(23h).dataSiOra() +
                      " (agentul a fost agățat",
                  "ultima gardă: 2.0.15: blocat (agentul nu s-a închis)",
                  "verdict: în lucru (spre 2.0.15: instalarea e blocată"}});
  }
  {
    Stare s = CuTinta(faza::kBlocat,
                      "garda nu a pornit: folderul /date/garda poate fi scris și de alții");
    s.FelEsec = fel_esec::kGardaNepornita;
    c.push_back({"folder refuzat",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"de făcut: puneți în ordine folderul numit"}});
  }
  c.push_back({"esuat",
               CuTinta(faza::kEsuat, "versiunea veche nu răspunde"),
               Merge(),
               Verdict::CereOm,
               {"de făcut: agentul poate să nu meargă"}});
  {
    Situatie stricat = Merge();
    stricat.eroareStare = Eroare("stare.json nu se poate citi: syntax error");
    c.push_back({"stare stricata",
                 Stare{},
                 stricat,
                 Verdict::CereOm,
                 {"starea: /date/stare.json\nserviciul:",
                  "verdict: cere un om (stare.json nu se poate citi: syntax error)\n"}});
  }
  {
    Stare s = LaZi();
    s.ManifestLa = T.plus(-25h);
    s.Motiv = "manifestul nu s-a putut descărca: conexiune refuzată";
    c.push_back({"fara manifest de o zi",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"niciun manifest descărcat de 25 de ore: manifestul nu",
                  "de făcut: lăsați mașina să ajungă la serverul de actualizări"}});
    s.ManifestLa = T.plus(-23h);
    c.push_back({"server cazut de o ora", s, Merge(), Verdict::LaZi, {}});
  }
  {
    // The texts the cycle records, from the manifest's own checks.
    Stare s = LaZi();
    s.Motiv = VerificaManifest("{}", "AAAA", {}).error().text();
    s.FelEsec = fel_esec::kManifestRefuzat;
    c.push_back({"manifest refuzat",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"de făcut: publicați un manifest semnat"}});
    Manifest vechi;
    vechi.Seq = 3;
    s.Motiv = VerificaSecventa(vechi, 7).error().text();
    c.push_back({"manifest vechi",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"manifestul de pe server e refuzat: manifest vechi"}});
  }
  {
    Stare s = LaZi();
    s.TintaLipsa = "2.0.16";
    c.push_back({"versiune ceruta nepublicata",
                 s,
                 Merge(),
                 Verdict::CereOm,
                 {"de făcut: publicați versiunea 2.0.16"}});
  }
  return c;
}

TEST(Raport, VerdictTextSiJsonPeStari) {
  for (const Caz& c : Cazuri()) {
    SCOPED_TRACE(c.nume);
    EXPECT_EQ(Judeca(c.stare, c.sit, T).verdict, c.verdict);
    const std::string text = TextRaport(c.stare, c.sit, T);
    for (const std::string& r : c.randuri)
      EXPECT_NE(text.find(r), std::string::npos) << r << "\n" << text;

    auto j = platforma::ParseazaJson(JsonRaport(c.stare, c.sit, T));
    ASSERT_TRUE(j) << JsonRaport(c.stare, c.sit, T);
    EXPECT_EQ((*j)["verdict"], NumeVerdict(c.verdict));
    EXPECT_EQ((*j)["cod"], CodDeIesire(c.verdict));
    EXPECT_EQ((*j)["serviciu"]["ruleaza"], c.sit.serviciuRuleaza);
    EXPECT_EQ((*j)["sursa"], c.sit.sursa);
    EXPECT_EQ(j->contains("ce_faci") && !(*j)["ce_faci"].get<std::string>().empty(),
              c.verdict == Verdict::CereOm);
    if (c.sit.eroareStare) {
      EXPECT_FALSE(j->contains("instalata"));
      EXPECT_TRUE(j->contains("eroare_stare"));
    } else {
      // The state file's own keys, then the computed ones.
      EXPECT_EQ((*j)["instalata"], c.stare.Instalata);
      EXPECT_EQ((*j)["la"], c.stare.La.rfc3339());
      EXPECT_TRUE((*j)["manifest_urmator"].is_string());
      ASSERT_TRUE((*j)["retineri"].is_array());
      EXPECT_EQ((*j)["retineri"].size(), c.stare.Retineri(T).size());
    }
  }
}

TEST(Raport, VerdictulCitesteFelulEseculuiNuTextul) {
  // The same reasons with and without their kind: only the kind decides, whatever the words.
  const std::string refuz = VerificaManifest("{}", "AAAA", {}).error().text();
  const std::string folder = "garda nu a pornit: folderul /date/garda poate fi scris și de alții";
  struct Caz {
    const char* nume;
    Stare stare;
    std::string fel;
    Verdict verdict;
    std::string deCe;  // its beginning
  };
  const Caz cazuri[] = {
      {"refuz fara fel", LaZi(), "", Verdict::LaZi, "versiunea 2.0.15"},
      {"refuz cu fel", LaZi(), fel_esec::kManifestRefuzat, Verdict::CereOm,
       "manifestul de pe server e refuzat: "},
      {"fel necunoscut", LaZi(), "alt-fel", Verdict::LaZi, "versiunea 2.0.15"},
      {"folder fara fel", CuTinta(faza::kBlocat, folder), "", Verdict::Lucreaza, "spre 2.0.15: "},
      {"garda nepornita", CuTinta(faza::kBlocat, folder), fel_esec::kGardaNepornita,
       Verdict::CereOm, folder},
      {"garda fara loc", CuTinta(faza::kBlocat, "orice"), fel_esec::kGardaFaraLoc, Verdict::CereOm,
       "orice"},
  };
  for (Caz c : cazuri) {
    SCOPED_TRACE(c.nume);
    if (c.stare.Motiv.starts_with("la zi")) c.stare.Motiv = refuz;
    c.stare.FelEsec = c.fel;
    const Judecata j = Judeca(c.stare, Merge(), T);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_TRUE(j.deCe.starts_with(c.deCe)) << j.deCe;
    auto json = platforma::ParseazaJson(JsonRaport(c.stare, Merge(), T));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["cod"], CodDeIesire(c.verdict));
  }
}

TEST(Raport, CoduriDeIesire) {
  EXPECT_EQ(CodDeIesire(Verdict::LaZi), 0);
  EXPECT_EQ(CodDeIesire(Verdict::CereOm), 1);
  EXPECT_EQ(CodDeIesire(Verdict::Lucreaza), 3);
}

TEST(Raport, RetinerileCuSfarsitulLor) {
  Stare s;
  s.Incercari = {{"2.0.13", 2}, {"2.0.14", 1}, {"2.0.15", 1}};
  s.EsecLa = {{"2.0.13", T.plus(-100h)}, {"2.0.14", T.plus(-30h)}, {"2.0.15", T.plus(-1h)}};
  s.BlocatLa = {{"2.0.15", T.plus(-2h)}, {"2.0.16", T.plus(-24h)}};
  const auto r = s.Retineri(T);
  ASSERT_EQ(r.size(), 2u);  // 2.0.14's day is over, and so is 2.0.16's, exactly
  EXPECT_EQ(r[0].Versiune, "2.0.13");
  EXPECT_TRUE(r[0].Abandonata);
  EXPECT_EQ(r[1].Versiune, "2.0.15");
  EXPECT_EQ(r[1].Pana, T.plus(23h));  // the later of its two windows
  EXPECT_EQ(r[1].Motiv, s.PoateIncerca("2.0.15", T).second);
}

}  // namespace
}  // namespace actualizare
