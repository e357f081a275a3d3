// The Windows publisher check: WinVerifyTrustEx and the signer's O and CN.
#include "bench/unealta_semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"

namespace bench {

platforma::Poate<void> VerificaEditorul(const std::string& cale, const std::string&) {
  return vidovurodore::verificaSemnaturaOS(cale);
}

}  // namespace bench
