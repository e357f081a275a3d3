// Where the guard may run from and run installers and the agent from: checked by the guard before
// it changes anything, and by the cycle before it starts a guard, so that no installation begins
// that the guard would refuse.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace vidovurodore {

// --- Security-critical: the guard runs installers and the agent's version query as the system
// account. ---
// `exe`, the guard's program, and its folder, which nobody else may write or replace and which
// holds nothing but the copy, its side file and the windows' folder (Windows loads a program's
// DLLs from beside it first); the packages `cale` and `caleVeche` (when not empty), which nobody
// else may write or replace, nor their folders; the agent's program in `folderProgram`, and the
// folder itself, which nobody else may write either (what is not there yet is not checked: the
// installer makes it). The first fault.
[[nodiscard]] platforma::Poate<void> locurileGarzii(const std::string& exe, const std::string& cale,
                                                    const std::string& caleVeche,
                                                    const std::string& folderProgram);
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
