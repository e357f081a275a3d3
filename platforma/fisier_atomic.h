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
// over `cale` (Inlocuieste: a reader holding `cale` for a moment is waited out) and flushes the
// folder's entry. On failure the side file is removed and `cale` is left as it was.
[[nodiscard]] Poate<void> ScrieAtomic(const std::string& cale, std::string_view continut,
                                      fs::perms mod);
// The same with the bytes of the file `din`, streamed.
[[nodiscard]] Poate<void> CopiazaAtomic(const std::string& din, const std::string& in,
                                        fs::perms mod);

// A new file that only its owner may read, such as a private key, written whole: the bytes go to
// a side file created exclusively and owner-only (0600), flushed to disk, which then takes the
// name only if no file has it yet. An existing `cale` is refused and left as it was, and nothing
// is left behind on a failure. On Windows the file has the access rules of its folder, which in
// the user's own folders keep it to that user, the system and administrators.
[[nodiscard]] Poate<void> ScrieSecretNou(const std::string& cale, std::string_view continut);

}  // namespace platforma
