// Small operations on lists of process ids.
#include "tests/suport/liste.h"

#include <algorithm>

namespace suport {

std::vector<int> Fara(std::vector<int> din, const std::vector<int>& fara) {
  std::erase_if(din, [&](int pid) { return std::ranges::find(fara, pid) != fara.end(); });
  return din;
}

}  // namespace suport
