#include "tests/suport/deschis.h"
#include "tests/suport/drepturi_windows.h"

namespace suport {

void DeschideTuturor(const std::string& cale) {
  DaTuturor(cale);
}

}  // namespace suport
