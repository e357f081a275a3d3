// The Windows publisher check: WinVerifyTrustEx and the signer's O and CN.
#include "bench/unealta_semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "tests/suport/nginx_tls.h"

namespace bench {

platforma::Poate<void> VerificaEditorul(const std::string& cale, const std::string& autoritati) {
  if (!autoritati.empty()) IncredeInAutoritate(autoritati);
  return vidovurodore::verificaSemnaturaOS(cale);
}

void IncredeInAutoritate(const std::string& certificat) {
  static const suport::IncredereTls incredere(certificat);
}

}  // namespace bench
