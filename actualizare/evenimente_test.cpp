// Events from the state's changes: one per change, none for the same outcome written again.
#include "actualizare/evenimente.h"

#include <gtest/gtest.h>

#include <chrono>

#include "actualizare/manifest.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;

const Timp T = Timp::DinUnix(1797500000);

Stare Cu(const char* faza, const std::string& motiv) {
  Stare s;
  s.Instalata = "2.0.14";
  s.Tinta = "2.0.15";
  s.Faza = faza;
  s.Motiv = motiv;
  s.La = T;
  return s;
}

TEST(Evenimente, UnulPeSchimbare) {
  const Stare asteapta = Cu(faza::kAsteaptaLiber, "aștept: agentul e ocupat");
  Stare reusit = Cu(faza::kReusit, "");
  reusit.Instalata = "2.0.15";
  Stare revenit = Cu(faza::kRevenit, "instalatorul a ieșit cu codul 1");
  revenit.Incercari = {{"2.0.15", 1}};
  Stare abandonat = revenit;
  abandonat.Incercari = {{"2.0.15", 2}};
  Stare blocat = Cu(faza::kBlocat, "agentul nu s-a închis");
  blocat.BlocatLa = {{"2.0.15", T}};
  Stare folder = Cu(faza::kBlocat, "garda nu a pornit: folderul /x poate fi scris de alții");
  folder.FelEsec = fel_esec::kGardaNepornita;
  Stare folderFaraFel = folder;
  folderFaraFel.FelEsec.clear();
  Stare faraLoc = Cu(faza::kBlocat, "garda nu rulează din /x, care ține și y");
  faraLoc.FelEsec = fel_esec::kGardaFaraLoc;
  Stare refuzat = Cu(faza::kRefuzat, "pachet refuzat: amprenta pachetului nu e cea din manifest");
  refuzat.RefuzatLaSeq = 4;
  Stare refuzatSeqNou = refuzat;
  refuzatSeqNou.RefuzatLaSeq = 5;
  Stare manifest = asteapta;
  manifest.Motiv = VerificaManifest("{}", "AAAA", {}).error().text();
  manifest.FelEsec = fel_esec::kManifestRefuzat;
  // The back-off's next try, recorded in the reason.
  Stare manifestMaiTarziu = manifest;
  manifestMaiTarziu.Motiv += "; cer manifestul din nou la " + T.plus(4min).rfc3339();
  Stare manifestFaraFel = manifest;
  manifestFaraFel.FelEsec.clear();
  const Stare esuat =
      Cu(faza::kEsuat, "instalatorul a ieșit cu codul 1; nici versiunea veche nu răspunde");

  struct Caz {
    const char* nume;
    Stare vechi, noua;
    std::vector<std::pair<std::uint32_t, TipEveniment>> asteptate;
    std::string text;  // of the first event
  };
  const Caz cazuri[] = {
      {"asteapta inca", asteapta, asteapta, {}, ""},
      {"reusit",
       asteapta,
       reusit,
       {{eveniment::kReusit, TipEveniment::Informatie}},
       "2.0.15: versiunea a fost instalată și răspunde"},
      {"reusit pastrat de cicluri", reusit, reusit, {}, ""},
      {"revenit",
       asteapta,
       revenit,
       {{eveniment::kRevenit, TipEveniment::Avertisment}},
       "2.0.15: instalatorul a ieșit cu codul 1"},
      {"revenit a doua oara: abandonata",
       revenit,
       abandonat,
       {{eveniment::kRevenit, TipEveniment::Avertisment},
        {eveniment::kAbandonata, TipEveniment::Eroare}},
       "2.0.15: instalatorul a ieșit cu codul 1"},
      {"abandonata pastrata", abandonat, abandonat, {}, ""},
      {"esuat",
       asteapta,
       esuat,
       {{eveniment::kEsuat, TipEveniment::Eroare}},
       "2.0.15: instalatorul a ieșit cu codul 1; nici versiunea veche nu răspunde"},
      {"blocat cu retinere",
       asteapta,
       blocat,
       {{eveniment::kBlocat, TipEveniment::Avertisment}},
       "2.0.15: agentul nu s-a închis; versiunea e reținută 24 de ore, până la " +
           T.plus(24h).rfc3339()},
      {"folder refuzat",
       asteapta,
       folder,
       {{eveniment::kFolderRefuzat, TipEveniment::Eroare}},
       "2.0.15: garda nu a pornit: folderul /x poate fi scris de alții"},
      {"folder refuzat la fiecare ciclu", folder, folder, {}, ""},
      {"garda fara loc",
       asteapta,
       faraLoc,
       {{eveniment::kFolderRefuzat, TipEveniment::Eroare}},
       "2.0.15: garda nu rulează din /x, care ține și y"},
      {"garda nepornita fara fel: doar blocata",
       asteapta,
       folderFaraFel,
       {{eveniment::kBlocat, TipEveniment::Avertisment}},
       ""},
      {"pachet refuzat",
       asteapta,
       refuzat,
       {{eveniment::kPachetRefuzat, TipEveniment::Eroare}},
       "2.0.15: pachet refuzat: amprenta pachetului nu e cea din manifest"},
      {"acelasi refuz sub seq nou",
       refuzat,
       refuzatSeqNou,
       {{eveniment::kPachetRefuzat, TipEveniment::Eroare}},
       ""},
      {"manifest refuzat",
       asteapta,
       manifest,
       {{eveniment::kManifestRefuzat, TipEveniment::Eroare}},
       manifest.Motiv},
      {"manifest refuzat din nou", manifest, manifest, {}, ""},
      {"manifest refuzat la urmatoarea incercare", manifest, manifestMaiTarziu, {}, ""},
      {"manifest refuzat dupa altceva",
       asteapta,
       manifestMaiTarziu,
       {{eveniment::kManifestRefuzat, TipEveniment::Eroare}},
       manifestMaiTarziu.Motiv},
      {"textul unui refuz fara fel", asteapta, manifestFaraFel, {}, ""},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const auto e = EvenimenteDin(c.vechi, c.noua);
    ASSERT_EQ(e.size(), c.asteptate.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].Id, c.asteptate[i].first);
      EXPECT_EQ(e[i].Tip, c.asteptate[i].second);
    }
    if (!c.text.empty()) {
      EXPECT_EQ(e.front().Text, c.text);
    }
  }
}

struct Inregistrator : JurnalEvenimente {
  void Scrie(const Eveniment& e) override { scrise.push_back(e); }
  std::vector<Eveniment> scrise;
};

TEST(Evenimente, PrinPasulCareScrieStarea) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieStarea(cale, Cu(faza::kAsteaptaLiber, "aștept")));
  Inregistrator j;
  CuEvenimente(&j, cale, [&] { ASSERT_TRUE(ScrieStarea(cale, Cu(faza::kEsuat, "x"))); });
  ASSERT_EQ(j.scrise.size(), 1u);
  EXPECT_EQ(j.scrise[0].Id, eveniment::kEsuat);
  // The next step leaves it as it was: nothing more.
  CuEvenimente(&j, cale, [] {});
  EXPECT_EQ(j.scrise.size(), 1u);
}

}  // namespace
}  // namespace actualizare
