// The headless progress window: the same view loop and closing rules, nothing drawn.
#include <chrono>
#include <mutex>
#include <thread>

#include "wingui/fereastra.h"

namespace wingui {

namespace {

// One window per process, as on Windows.
std::mutex& MutexFereastra() {
  static std::mutex mu;
  return mu;
}

}  // namespace

void ArataActualizarea(const FunctieVedere& vedere) {
  std::unique_lock lacat(MutexFereastra(), std::try_to_lock);
  if (!lacat.owns_lock()) return;
  if (vedere().Inchide) return;
  // The refresh timer: every 500 ms on a fixed grid, until the view closes the window.
  auto urmatorul = std::chrono::steady_clock::now();
  for (;;) {
    urmatorul += std::chrono::milliseconds(500);
    std::this_thread::sleep_until(urmatorul);
    if (vedere().Inchide) return;
  }
}

}  // namespace wingui
