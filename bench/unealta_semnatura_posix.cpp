// The Linux stand-in of the publisher check, with the test's authorities.
#include "bench/unealta_semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"

namespace bench {

platforma::Poate<void> VerificaEditorul(const std::string& cale, const std::string& autoritati) {
  return vidovurodore::verificaSemnaturaCuAutoritati(cale, autoritati);
}

void IncredeInAutoritate(const std::string&) {}

}  // namespace bench
