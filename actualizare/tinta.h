// Target choice: which version this machine should move to, and why.
#pragma once

#include <string>
#include <utility>

#include "actualizare/manifest.h"

namespace actualizare {

// (target, reason); an empty target means stay.
std::pair<std::string, std::string> AlegeTinta(const Manifest& m, const std::string& canal,
                                               const std::string& instalata,
                                               const std::string& broker);

}  // namespace actualizare
