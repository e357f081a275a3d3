// The loop's grid, its stop and the catch-all, on a short period.
#include "cmd/vidovurodore/serviciu/bucla.h"

#include <gtest/gtest.h>

#include <mutex>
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

TEST(Bucla, GrilaFixaSiCicluLungUrmatImediat) {
  // Period 400 ms; the second cycle lasts 1000 ms. Starts are expected near
  // 0, 400 (long, ends 1400), 1400 (the one collapsed tick), then back on the grid: 1600, 2000.
  SemnalOprire stop;
  std::vector<Ceas::duration> porniri;
  const auto t0 = Ceas::now();
  buclaCu(
      [&] {
        porniri.push_back(Ceas::now() - t0);
        if (porniri.size() == 2) std::this_thread::sleep_for(1000ms);
        if (porniri.size() == 5) stop.ridica();
      },
      stop, 400ms);
  ASSERT_EQ(porniri.size(), 5u);
  const std::chrono::milliseconds asteptat[] = {0ms, 400ms, 1400ms, 1600ms, 2000ms};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto abatere = porniri[i] - asteptat[i];
    EXPECT_GE(abatere, -1ms) << i;
    EXPECT_LT(abatere, 150ms) << i;  // scheduling slack, not a speed goal
  }
}

TEST(Bucla, OprireaAsteaptaCiclulInCurs) {
  SemnalOprire stop;
  int cicluri = 0;
  bool terminat = false;
  std::thread t([&] {
    buclaCu(
        [&] {
          ++cicluri;
          std::this_thread::sleep_for(300ms);
          terminat = true;
        },
        stop, 10s);
  });
  std::this_thread::sleep_for(50ms);
  stop.ridica();
  t.join();
  EXPECT_EQ(cicluri, 1);
  EXPECT_TRUE(terminat);
}

TEST(Bucla, CadereaUnuiCicluSeJurnalizeazaOdata) {
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::SeteazaIesireaJurnalului(jurnal);
  SemnalOprire stop;
  int cicluri = 0;
  buclaCu(
      [&] {
        farCadere([&] {
          if (++cicluri == 1) throw std::out_of_range("map::at");
          stop.ridica();
        });
      },
      stop, 50ms);
  platforma::SeteazaIesireaJurnalului(nullptr);
  EXPECT_EQ(cicluri, 2);
  EXPECT_EQ(jurnal->linii, std::vector<std::string>{"[vidovurodore] ciclul a căzut: map::at"});
}

}  // namespace
}  // namespace vidovurodore
