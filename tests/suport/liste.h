// Small operations on the lists of process ids the tests compare.
#pragma once

#include <vector>

namespace suport {

// `din` without the elements of `fara`, in its order.
std::vector<int> Fara(std::vector<int> din, const std::vector<int>& fara);

}  // namespace suport
