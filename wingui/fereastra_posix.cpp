// The headless progress window: the same view loop and closing rules, nothing drawn.
#include <mutex>
#include <thread>

#include "wingui/fereastra.h"
#include "wingui/fereastra_fara_ecran.h"

namespace wingui {

namespace {

// One window per process, as on Windows.
std::mutex& MutexFereastra() {
  static std::mutex mu;
  return mu;
}

}  // namespace

void ArataFaraEcran(const FunctieVedere& vedere, const std::function<MomentFereastra()>& acum,
                    const std::function<void(MomentFereastra)>& dormiPana) {
  std::unique_lock lacat(MutexFereastra(), std::try_to_lock);
  if (!lacat.owns_lock()) return;
  if (vedere().Inchide) return;
  // The refresh timer: every 500 ms on a fixed grid, until the view closes the window.
  auto urmatorul = acum();
  for (;;) {
    urmatorul += std::chrono::milliseconds(500);
    dormiPana(urmatorul);
    if (vedere().Inchide) return;
  }
}

void ArataActualizarea(const FunctieVedere& vedere) {
  ArataFaraEcran(
      vedere, [] { return std::chrono::steady_clock::now(); },
      [](MomentFereastra pana) { std::this_thread::sleep_until(pana); });
}

}  // namespace wingui
