// Version texts and their comparison: two texts split at the first NUL.
#include "actualizare/manifest.h"
#include "actualizare/tipare.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using namespace actualizare;
  const auto [a, b] = fuzz::DouaBucati(fuzz::Text(date, n), '\0');
  const auto ab = ComparaVersiuni(a, b);
  const auto ba = ComparaVersiuni(b, a);
  const bool valide = reVersiune.potriveste(a) && reVersiune.potriveste(b);
  if (ab.has_value() != valide || ba.has_value() != valide) fuzz::Defect();
  if (valide && *ab != -*ba) fuzz::Defect();
  if (valide && a == b && *ab != 0) fuzz::Defect();
  return 0;
}
