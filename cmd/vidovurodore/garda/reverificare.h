// The guard's re-verifications of the packages against the data folder, just before it uses them.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace vidovurodore {

using platforma::Poate;

// The guard's checks just before it relies on a package: the file must lie in the data
// folder's "descarcari", match its entry in the manifest copy and pass semnaturaOS.
// `cale` is the new package for version `tinta`.
[[nodiscard]] Poate<void> reverifica(const std::string& dir, const std::string& tinta,
                                     const std::string& cale);
// `cale` is the old package kept for a rollback: its entry is found by its version folder
// and file name ("descarcari/2.0.15/setup.exe"), else by its file name alone.
[[nodiscard]] Poate<void> reverificaVechiul(const std::string& dir, const std::string& cale);

}  // namespace vidovurodore
