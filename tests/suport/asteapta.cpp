// Waiting in real time for something another process or thread does.
#include "tests/suport/asteapta.h"

#include <thread>

namespace suport {

bool AsteaptaPanaCand(const std::function<bool()>& conditie, std::chrono::milliseconds limita) {
  const auto termen = std::chrono::steady_clock::now() + limita;
  for (;;) {
    if (conditie()) return true;
    if (std::chrono::steady_clock::now() >= termen) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace suport
