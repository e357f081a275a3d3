// The operators' word "diagnostic": every check of a cycle and a guard, run without changing
// anything.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cmd/vidovurodore/mediu/dependinte.h"

namespace vidovurodore {

// One line per check on `out`, "OK", "PROBLEMĂ" or "ADMINISTRATOR" (this user may not look)
// first; 0 when nothing would stop an update, 1 otherwise, 2 for other words. Writes nothing,
// downloads only the manifest and its signature into memory, starts nothing. Checks through `dep`
// as the cycle does.
int diagnosticCuvant(const std::string& dir, const std::vector<std::string>& argumente,
                     std::ostream& out, std::ostream& err, const Dependinte& dep);

}  // namespace vidovurodore
