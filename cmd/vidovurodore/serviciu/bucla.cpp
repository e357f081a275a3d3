// The periodic loop of cycles.
#include "cmd/vidovurodore/serviciu/bucla.h"

#include "actualizare/memorie_verificari.h"
#include "cmd/vidovurodore/ciclu/rulare.h"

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

void bucla(const std::string& dir, SemnalOprire& stop) {
  actualizare::MemorieVerificari memorie(poateRetineVerdicte(dir));
  buclaCu([&] { ciclu(dir, &memorie); }, stop, std::chrono::seconds(60));
}

std::function<bool()> poateRetineVerdicte(const std::string& dir) {
  // The check of the data folder's access rules belongs here, asked for `dir` at every call.
  (void)dir;
  return [] { return true; };
}

}  // namespace vidovurodore
