// The Windows publisher check for the tool's tests.
#include "cmd/vidovurodore-publica/publica_test.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"

namespace vidovurodore::publica::test {

// The test authority is not added to the system's store: Wine, where these tests run, does not
// enforce chain trust, so the system's check stands as it is.
platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale, const std::string&) {
  return verificaSemnaturaOS(cale);
}

}  // namespace vidovurodore::publica::test
