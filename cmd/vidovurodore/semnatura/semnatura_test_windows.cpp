// The Windows check for the shared publisher-check tests.
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura_test.h"

namespace vidovurodore::test {

// The test authority is not added to the system's store: Wine, where these tests run, does not
// enforce chain trust, so the system's check stands as it is.
platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale, const std::string&) {
  return verificaSemnaturaOS(cale);
}

}  // namespace vidovurodore::test
