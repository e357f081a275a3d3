// Putting a file's last-write time back to an exact earlier value, as a writer who hides a change
// would.
#pragma once

#include <cstdint>
#include <string>

namespace suport {

// Sets the last-write time of `cale` to `valoare`, in the unit and epoch of
// platforma::IdentitateFisier::scrisLa. Throws on failure.
void PuneTimpulScrierii(const std::string& cale, std::int64_t valoare);

}  // namespace suport
