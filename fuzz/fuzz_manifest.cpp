// The manifest as the cycle receives it: signature text on the first line, the manifest's bytes
// after it, verified with the build's keys. Almost every input stops at the signature.
#include "actualizare/manifest.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  static const auto chei = actualizare::CheiPublice();
  const auto [semnatura, octeti] = fuzz::DouaBucati(fuzz::Text(date, n), '\n');
  const auto m = actualizare::VerificaManifest(octeti, semnatura, chei);
  if (m && !actualizare::valideaza(*m).empty()) fuzz::Defect();
  return 0;
}
