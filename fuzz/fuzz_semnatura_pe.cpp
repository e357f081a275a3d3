// The Linux stand-in of the publisher check on a downloaded file: PE structures, the signature
// block of a signed script, the PKCS#7 inside, against a test authority of the seed corpus.
#include <unistd.h>

#include "cmd/vidovurodore/semnatura/semnatura_posix.h"
#include "fuzz/bucati.h"
#include "platforma/fisiere.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  // The check reads a path, as it does for a package in "descarcari".
  static const std::string cale = "/tmp/fuzz-semnatura-pe-" + std::to_string(getpid());
  static const std::string autoritate = std::string(FUZZ_DATE) + "/autoritate.pem";
  if (!platforma::ScrieFisier(cale, fuzz::Text(date, n), platforma::kMod600)) fuzz::Defect();
  // Accepting or refusing are both fine; only a crash, a leak or undefined behaviour is not.
  (void)vidovurodore::verificaSemnaturaCuAutoritati(cale, autoritate);
  return 0;
}
