// The window host: the view function over a real state file, the titles it logs, the session lock.
#include "actualizare/fereastra/gazda.h"

#include <gtest/gtest.h>

#include <mutex>

#include "actualizare/stare.h"
#include "platforma/jurnal.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"

namespace actualizare::fereastra {
namespace {

using namespace std::chrono_literals;
using Moment = std::chrono::steady_clock::time_point;

class Gazda : public ::testing::Test {
 protected:
  void SetUp() override { platforma::SeteazaIesireaJurnalului(jurnal); }
  void TearDown() override { platforma::SeteazaIesireaJurnalului(nullptr); }
  void scrie(const std::string& tinta, const std::string& faza) {
    Stare s;
    s.Instalata = "2.0.14";
    s.Tinta = tinta;
    s.Faza = faza;
    ASSERT_TRUE(ScrieStarea(caleStare, s));
  }
  suport::DirectorTemporar dir;
  std::string caleStare = dir.sub("stare.json");
  std::shared_ptr<suport::JurnalPrins> jurnal = std::make_shared<suport::JurnalPrins>();
  Moment acum = Moment() + 1000h;
};

TEST(Desen, Tonuri) {
  const std::pair<const char*, wingui::Tone> cazuri[] = {{"reusit", wingui::Tone::Reusit},
                                                         {"atentie", wingui::Tone::Atentie},
                                                         {"eroare", wingui::Tone::Eroare},
                                                         {"altceva", wingui::Tone::Reusit}};
  for (const auto& [ton, asteptat] : cazuri) {
    const auto w = Desen({"T", "X", false, ton, 10s, true});
    EXPECT_EQ(w, (wingui::VedereActualizare{"T", "X", false, true, asteptat, true})) << ton;
  }
  const auto progres = Desen({"T", "X", true, "", 0s, false});
  EXPECT_EQ(progres,
            (wingui::VedereActualizare{"T", "X", true, false, wingui::Tone::Reusit, false}));
}

TEST_F(Gazda, TitlurileSeJurnalizeazaCandApar) {
  auto vedere = FunctiaVederii(caleStare, "2.0.15", [this] { return acum; });
  scrie("2.0.15", "instaleaza");
  EXPECT_TRUE(vedere().Animatie);
  acum += 500ms;
  vedere();
  scrie("2.0.15", "reusit");
  acum += 500ms;
  const auto final = vedere();
  EXPECT_TRUE(final.Final);
  EXPECT_FALSE(final.Inchide);
  acum += 6s;
  EXPECT_TRUE(vedere().Inchide);
  EXPECT_EQ(jurnal->linii, (std::vector<std::string>{
                               "[actualizare] fereastra arata: Tolvane Zaruvid se actualizează",
                               "[actualizare] fereastra arata: Tolvane Zaruvid s-a actualizat"}));
}

TEST_F(Gazda, FaraFisierProgresPanaLaSaseMinute) {
  auto vedere = FunctiaVederii(caleStare, "2.0.15", [this] { return acum; });
  for (int i = 0; i < 720; ++i) {  // 0 s to 359.5 s
    const auto v = vedere();
    ASSERT_FALSE(v.Inchide) << i;
    ASSERT_TRUE(v.Animatie);
    acum += 500ms;
  }
  EXPECT_TRUE(vedere().Inchide);
  EXPECT_EQ(jurnal->linii.size(), 1u);
}

TEST_F(Gazda, ODouaFereastraInSesiuneEsteRefuzata) {
  int vederi = 0;
  ArataCu("2.0.15", caleStare, [&](const wingui::FunctieVedere& vedere) {
    ++vederi;
    vedere();
    // Another start in the same session while this window is open.
    ArataCu("2.0.16", caleStare, [&](const wingui::FunctieVedere&) { ++vederi; });
  });
  EXPECT_EQ(vederi, 1);
  EXPECT_EQ(jurnal->linii,
            (std::vector<std::string>{
                "[actualizare] deschid fereastra actualizarii spre 2.0.15",
                "[actualizare] fereastra arata: Tolvane Zaruvid se actualizează",
                "[actualizare] fereastra actualizarii spre 2.0.16 e deja deschisa in sesiune",
                "[actualizare] fereastra actualizarii spre 2.0.15 s-a inchis"}));
  // The lock goes with the window: the next start gets its own.
  jurnal->linii.clear();
  ArataCu("2.0.16", caleStare, [](const wingui::FunctieVedere&) {});
  EXPECT_EQ(jurnal->linii.front(), "[actualizare] deschid fereastra actualizarii spre 2.0.16");
}

}  // namespace
}  // namespace actualizare::fereastra
