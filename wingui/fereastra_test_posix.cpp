// The headless window: the same view loop and closing rules as the real one, on a virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "wingui/fereastra.h"
#include "wingui/fereastra_fara_ecran.h"

namespace wingui {
namespace {

using namespace std::chrono_literals;

TEST(FereastraFaraEcran, UrmeazaVedereaLaJumatateDeSecunda) {
  const MomentFereastra t0 = MomentFereastra() + 1000h;
  MomentFereastra acum = t0;
  std::vector<MomentFereastra::duration> vederi, somn;
  int aDoua = 0;
  ArataFaraEcran(
      [&] {
        vederi.push_back(acum - t0);
        // A second window of the same process is refused without asking its view.
        ArataActualizarea([&] {
          ++aDoua;
          return VedereActualizare{};
        });
        // A view that is slow to answer does not move the grid.
        acum += 120ms;
        VedereActualizare v{"T", "X", true, false, Tone::Reusit, false};
        v.Inchide = vederi.size() == 4;
        return v;
      },
      [&] { return acum; },
      [&](MomentFereastra pana) {
        somn.push_back(pana - t0);
        acum = std::max(acum, pana);
      });
  EXPECT_EQ(aDoua, 0);
  // The grid counts from after the first view (120 ms).
  EXPECT_EQ(somn, (std::vector<MomentFereastra::duration>{620ms, 1120ms, 1620ms}));
  EXPECT_EQ(vederi, (std::vector<MomentFereastra::duration>{0ms, 620ms, 1120ms, 1620ms}));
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
