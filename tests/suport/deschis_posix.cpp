#include <sys/stat.h>

#include "tests/suport/deschis.h"

namespace suport {

void DeschideTuturor(const std::string& cale) {
  ::chmod(cale.c_str(), 0777);
}

}  // namespace suport
