// The Linux stand-in of the publisher check, trusting the tests' authority alone.
#include "cmd/vidovurodore-publica/publica_test.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"

namespace vidovurodore::publica::test {

platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                             const std::string& autoritate) {
  return verificaSemnaturaCuAutoritati(cale, autoritate);
}

}  // namespace vidovurodore::publica::test
