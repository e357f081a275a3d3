// The idleness rule and the package check.
#pragma once

#include <string>
#include <utility>

#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"

namespace actualizare {

// (free, reason): whether an installation may start at `acum`.
std::pair<bool, std::string> Liber(const StareAgent& s, const Timp& acum, const Timp& asteaptaDeLa);

// The file at `cale` has exactly p.Octeti bytes and SHA-256 p.SHA256. Streams
// the file in fixed blocks.
[[nodiscard]] Poate<void> VerificaPachet(const std::string& cale, const Pachet& p);

}  // namespace actualizare
