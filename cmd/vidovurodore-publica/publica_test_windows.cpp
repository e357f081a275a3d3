// The Windows publisher check for the tool's tests.
#include "cmd/vidovurodore-publica/publica_test.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "tests/suport/nginx_tls.h"

namespace vidovurodore::publica::test {

// The test authority in the machine's Root store for the call: the system's check trusts a chain
// only up to a root there.
platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                             const std::string& autoritate) {
  const suport::IncredereTls incredere(autoritate);
  return verificaSemnaturaOS(cale);
}

}  // namespace vidovurodore::publica::test
