// The cycle runner: the real environment, the wall clock, the catch-all and the loop.
#include "cmd/vidovurodore/rulare.h"

#include <chrono>

#include "actualizare/ciclu.h"
#include "cmd/vidovurodore/bucla.h"
#include "cmd/vidovurodore/mediu_real.h"
#include "platforma/timp.h"

namespace vidovurodore {

void ciclu(const std::string& dir) {
  farCadere([&] {
    // No keys of its own: the cycle then verifies with the keys built into the program.
    const actualizare::Config cfg{dir, {}, versiuneaInstalata};
    mediuReal m = mediuNou(dir);
    actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
  });
}

void bucla(const std::string& dir, SemnalOprire& stop) {
  buclaCu([&] { ciclu(dir); }, stop, std::chrono::seconds(60));
}

std::string versiuneaInstalata() {
  const auto [sanatate, raspuns] = sanatateaBarei();
  return raspuns ? sanatate.Versiune : "";
}

}  // namespace vidovurodore
