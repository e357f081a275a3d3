// The periodic loop and the catch-all at the boundary of one cycle.
#include "cmd/vidovurodore/bucla.h"

#include <exception>

#include "platforma/jurnal.h"

namespace vidovurodore {

void buclaCu(const std::function<void()>& ciclu, SemnalOprire& stop,
             std::chrono::steady_clock::duration perioada) {
  ciclu();
  const auto start = std::chrono::steady_clock::now();
  auto urmatorul = start + perioada;
  while (!stop.asteaptaPana(urmatorul)) {
    const auto acum = std::chrono::steady_clock::now();
    // The next tick is the first grid point after this one is taken.
    urmatorul = start + ((acum - start) / perioada + 1) * perioada;
    ciclu();
  }
}

void farCadere(const std::function<void()>& ciclu) {
  try {
    ciclu();
  } catch (const std::exception& e) {
    platforma::Jurnal(std::string("[vidovurodore] ciclul a căzut: ") + e.what());
  } catch (...) {
    platforma::Jurnal("[vidovurodore] ciclul a căzut: excepție necunoscută");
  }
}

}  // namespace vidovurodore
