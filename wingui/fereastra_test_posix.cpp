// The headless window: the same view loop and closing rules as the real one.
#include <gtest/gtest.h>

#include <chrono>

#include "wingui/fereastra.h"

namespace wingui {
namespace {

using Ceas = std::chrono::steady_clock;

TEST(FereastraFaraEcran, UrmeazaVedereaLaJumatateDeSecunda) {
  std::vector<Ceas::time_point> apeluri;
  int aDoua = 0;
  ArataActualizarea([&] {
    apeluri.push_back(Ceas::now());
    // A second window of the same process is refused without asking its view.
    ArataActualizarea([&] {
      ++aDoua;
      return VedereActualizare{};
    });
    VedereActualizare v{"T", "X", true, false, Tone::Reusit, false};
    v.Inchide = apeluri.size() == 4;
    return v;
  });
  EXPECT_EQ(aDoua, 0);
  ASSERT_EQ(apeluri.size(), 4u);
  const auto total = apeluri.back() - apeluri.front();
  EXPECT_GE(total, std::chrono::milliseconds(1500));
  EXPECT_LT(total, std::chrono::milliseconds(2500));
}

TEST(FereastraFaraEcran, PrimaVedereInchisaNuDeschideNimic) {
  int apeluri = 0;
  ArataActualizarea([&] {
    ++apeluri;
    return VedereActualizare{"", "", false, false, Tone::Reusit, true};
  });
  EXPECT_EQ(apeluri, 1);
}

}  // namespace
}  // namespace wingui
