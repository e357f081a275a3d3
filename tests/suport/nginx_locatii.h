// How nginx serves the update server's folder, as the publishing notes tell an operator to.
#pragma once

#include <set>
#include <string>

namespace suport {

// The nginx `location` blocks that serve the folder whose path, ending with its separator, is
// `folder` at /descarca/rudad-evorizo/: the manifest and its signature asked again of the server
// at every use ("Cache-Control: no-cache"), the packages kept for good (immutable, a year).
// `altundeva`: files of the folder for which the caller writes a location of its own.
std::string LocatiileActualizarilor(const std::string& folder,
                                    const std::set<std::string>& altundeva = {});

}  // namespace suport
