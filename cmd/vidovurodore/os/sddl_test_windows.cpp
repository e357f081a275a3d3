// SDDL through ConvertStringSecurityDescriptorToSecurityDescriptorW and the checks' own reader.
#include "cmd/vidovurodore/os/descriptor_windows.h"
#include "cmd/vidovurodore/os/sddl_test.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

platforma::Poate<DescriptorAcces> DinSddl(const std::string& sddl) {
  return windows::DescriptorDinSddl(platforma::Lat(sddl));
}

}  // namespace vidovurodore
