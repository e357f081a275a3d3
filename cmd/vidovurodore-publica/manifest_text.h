// The manifest written as JSON, in the order in which its format lists the keys.
#pragma once

#include <string>

#include "actualizare/manifest.h"

namespace vidovurodore::publica {

// Indented with two blanks, versions in ascending order, ending in a line break. What the
// client's reader makes of it is `m` again.
std::string TextManifest(const actualizare::Manifest& m);

}  // namespace vidovurodore::publica
