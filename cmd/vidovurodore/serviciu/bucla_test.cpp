// The loop's grid, its stop and the catch-all: on a virtual clock, and the real pause's stop.
#include "cmd/vidovurodore/serviciu/bucla.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "cmd/vidovurodore/ciclu/rulare.h"
#include "platforma/jurnal.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;

// A virtual clock: a cycle moves it by its length, a pause to its end unless that is past.
struct CeasVirtual {
  MomentBucla acum = MomentBucla() + 1000h;
  const MomentBucla t0 = acum;
  std::vector<Ceas::duration> pauzePana;  // the ends asked of the pause, from t0
  bool stop = false;

  CeasBucla ceas() {
    return [this] { return acum; };
  }
  PauzaBucla pauza() {
    return [this](MomentBucla pana) {
      pauzePana.push_back(pana - t0);
      if (stop) return true;
      acum = std::max(acum, pana);
      return false;
    };
  }
};

TEST(Bucla, GrilaFixaSiCicluLungUrmatImediat) {
  // Cycles of 2 s; the second lasts 150 s. The grid counts from the end of the first (2 s):
  // 62, then 212 at once (the one tick left of those missed), then back on the grid at 242, 302.
  CeasVirtual v;
  std::vector<Ceas::duration> porniri;
  buclaPe(
      [&] {
        porniri.push_back(v.acum - v.t0);
        v.acum += porniri.size() == 2 ? 150s : 2s;
        if (porniri.size() == 5) v.stop = true;
      },
      60s, v.ceas(), v.pauza());
  EXPECT_EQ(porniri, (std::vector<Ceas::duration>{0s, 62s, 212s, 242s, 302s}));
  EXPECT_EQ(v.pauzePana, (std::vector<Ceas::duration>{62s, 122s, 242s, 302s, 362s}));
}

TEST(Bucla, CadereaUnuiCicluSeJurnalizeazaOdata) {
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::SeteazaIesireaJurnalului(jurnal);
  CeasVirtual v;
  int cicluri = 0;
  buclaPe(
      [&] {
        farCadere([&] {
          if (++cicluri == 1) throw std::out_of_range("map::at");
          v.stop = true;
        });
      },
      60s, v.ceas(), v.pauza());
  platforma::SeteazaIesireaJurnalului(nullptr);
  EXPECT_EQ(cicluri, 2);
  EXPECT_EQ(jurnal->linii, std::vector<std::string>{"[vidovurodore] ciclul a căzut: map::at"});
}

// The real pause: a stop raised by another thread while a cycle runs lets that cycle finish and
// ends the loop without a further cycle or the hour's wait for the next tick (a loop that missed
// it would hang here until the test's time-out).
TEST(Bucla, OprireaInTimpulCicluluiIlLasaSaSeTermine) {
  SemnalOprire stop, inCiclu, continua;
  int cicluri = 0;
  bool terminat = false;
  std::thread bucla([&] {
    buclaCu(
        [&] {
          ++cicluri;
          inCiclu.ridica();
          (void)continua.asteaptaPana(Ceas::now() + 30s);
          terminat = true;
        },
        stop, 1h);
  });
  EXPECT_TRUE(inCiclu.asteaptaPana(Ceas::now() + 30s));
  stop.ridica();
  continua.ridica();
  bucla.join();
  EXPECT_EQ(cicluri, 1);
  EXPECT_TRUE(terminat);
}

}  // namespace
}  // namespace vidovurodore
