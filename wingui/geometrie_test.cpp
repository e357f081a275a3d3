// Tests of the progress window's layout and band animation.
#include "wingui/geometrie.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace wingui {

static void PrintTo(const Dreptunghi& d, std::ostream* o) {
  *o << "{" << d.Stanga << ", " << d.Sus << ", " << d.Dreapta << ", " << d.Jos << "}";
}

namespace {

TEST(LocFereastra, ColtulDinDreaptaJosAlZoneiDeLucru) {
  struct Caz {
    Dreptunghi zona;
    int dpi;
    Dreptunghi asteptat;
  };
  const std::vector<Caz> cazuri = {
      // 360 × 112, 16 px from the right and bottom edges.
      {{0, 0, 1280, 760}, 96, {904, 632, 1264, 744}},
      // 540 × 168, 24 px away.
      {{0, 0, 1280, 760}, 144, {716, 568, 1256, 736}},
      // A work area that does not start at the origin (taskbar on the left or at the top).
      {{100, 40, 1280, 800}, 96, {904, 672, 1264, 784}},
      // 175 %: 630 × 196, 28 px away.
      {{0, 0, 1920, 1040}, 168, {1262, 816, 1892, 1012}},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(LocFereastra(c.zona, 1280, 800, c.dpi), c.asteptat);
  }
}

TEST(LocFereastra, FaraZonaDeLucruFolositoareIaEcranulIntreg) {
  const std::vector<Dreptunghi> nefolositoare = {
      {0, 0, 0, 0}, {0, 0, 1280, 0}, {0, 0, 0, 800}, {500, 300, 400, 700}, {0, 800, 1280, 200}};
  for (const Dreptunghi& zona : nefolositoare) {
    SCOPED_TRACE(::testing::PrintToString(zona));
    EXPECT_EQ(LocFereastra(zona, 1920, 1080, 96), (Dreptunghi{1544, 952, 1904, 1064}));
  }
}

TEST(Casete, FiecareValoareTrunchiataPeRand) {
  struct Caz {
    int dpi;
    Dreptunghi client, titlu, text, pista;
  };
  const std::vector<Caz> cazuri = {
      {96, {0, 0, 360, 112}, {20, 16, 340, 38}, {20, 42, 340, 84}, {20, 90, 340, 94}},
      {120, {0, 0, 450, 140}, {25, 20, 425, 47}, {25, 52, 425, 105}, {25, 112, 425, 117}},
      {144, {0, 0, 540, 168}, {30, 24, 510, 57}, {30, 63, 510, 126}, {30, 135, 510, 141}},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ZonaClient(c.dpi), c.client);
    EXPECT_EQ(CasetaTitlu(c.dpi), c.titlu);
    EXPECT_EQ(CasetaText(c.dpi), c.text);
    EXPECT_EQ(Pista(c.dpi), c.pista);
  }
}

TEST(Banda, TaiataLaCapetelePistei) {
  struct Caz {
    int faza;
    int dpi;
    std::optional<Dreptunghi> asteptata;
  };
  const std::vector<Caz> cazuri = {
      {-96, 96, std::nullopt},  // entirely left of the track
      {-90, 96, Dreptunghi{20, 90, 26, 94}},
      {0, 96, Dreptunghi{20, 90, 116, 94}},
      {224, 96, Dreptunghi{244, 90, 340, 94}},  // right edge exactly at the track's end
      {230, 96, Dreptunghi{250, 90, 340, 94}},
      {318, 96, Dreptunghi{338, 90, 340, 94}},  // the last position of a sweep
      {320, 96, std::nullopt},
      {-96, 144, std::nullopt},
      {-90, 144, Dreptunghi{30, 135, 39, 141}},
      {318, 144, Dreptunghi{507, 135, 510, 141}},
      // Negative positions truncate toward zero: -90 × 1.25 = -112.5 → -112.
      {-90, 120, Dreptunghi{25, 112, 32, 117}},
      {7, 120, Dreptunghi{33, 112, 153, 117}},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(::testing::Message() << "faza " << c.faza << ", dpi " << c.dpi);
    EXPECT_EQ(Banda(c.faza, c.dpi), c.asteptata);
  }
}

TEST(Banda, OTrecereDureaza70DeTicuri) {
  int faza = FazaInitiala;
  int ticuri = 0;
  int ultima = faza;
  do {
    ultima = faza;
    faza = FazaUrmatoare(faza);
    ++ticuri;
    if (faza != FazaInitiala) {
      EXPECT_EQ(faza, ultima + 6);
      EXPECT_TRUE(Banda(faza, 96).has_value()) << faza;
    }
  } while (faza != FazaInitiala && ticuri < 1000);
  EXPECT_EQ(ultima, 318);
  EXPECT_EQ(ticuri, 70);  // 2.8 s at 40 ms a tick
}

}  // namespace
}  // namespace wingui
