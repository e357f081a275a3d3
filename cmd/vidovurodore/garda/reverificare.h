// The guard's re-verifications of the packages against the data folder, just before it uses them.
#pragma once

#include <string>

#include "cmd/vidovurodore/mediu/dependinte.h"
#include "platforma/eroare.h"

namespace vidovurodore {

using platforma::Poate;

// The guard's checks just before it relies on a package: the file must lie in the data
// folder's "descarcari", match its entry in the manifest copy (verified with `dep`'s keys) and pass
// `dep`'s publisher check.
// `cale` is the new package for version `tinta`.
[[nodiscard]] Poate<void> reverifica(const std::string& dir, const std::string& tinta,
                                     const std::string& cale, const Dependinte& dep);
// `cale` is the old package kept for a rollback: its entry is found by its version folder
// and file name ("descarcari/2.0.15/setup.exe"), else by its file name alone.
[[nodiscard]] Poate<void> reverificaVechiul(const std::string& dir, const std::string& cale,
                                            const Dependinte& dep);

}  // namespace vidovurodore
