// Files that other processes read, replaced whole: a side file is written and flushed to disk,
// then renamed over the target, so that a reader or a power loss finds the old or the new file.
#pragma once

#include <string>
#include <string_view>

#include "platforma/eroare.h"
#include "platforma/fisiere.h"

namespace platforma {

// The side file that ScrieAtomic and CopiazaAtomic write before the rename.
std::string CaleTemporara(const std::string& cale);

// Writes `continut` to the side file with permission bits `mod`, flushes it to disk, moves it
// over `cale` and flushes the folder's entry. On failure the side file is removed and `cale`
// is left as it was.
[[nodiscard]] Poate<void> ScrieAtomic(const std::string& cale, std::string_view continut,
                                      fs::perms mod);
// The same with the bytes of the file `din`, streamed.
[[nodiscard]] Poate<void> CopiazaAtomic(const std::string& din, const std::string& in,
                                        fs::perms mod);

}  // namespace platforma
