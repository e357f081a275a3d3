// A descriptor written as SDDL, as the folder checks judge it: through Windows' own conversion in
// the Windows build, through a small reader of the same notation in the Linux build.
#pragma once

#include <string>

#include "cmd/vidovurodore/os/judecata_drepturi.h"
#include "platforma/eroare.h"

namespace vidovurodore {

[[nodiscard]] platforma::Poate<DescriptorAcces> DinSddl(const std::string& sddl);

}  // namespace vidovurodore
