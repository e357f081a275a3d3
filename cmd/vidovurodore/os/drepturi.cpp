// The content check of a folder the program runs from, the same on every platform.
#include "cmd/vidovurodore/os/drepturi.h"

#include <algorithm>
#include <filesystem>

#include "platforma/fisiere.h"

namespace vidovurodore {

std::vector<std::string> StraineIn(const std::string& folder,
                                   const std::vector<std::string>& pastrate) {
  namespace fs = std::filesystem;
  std::vector<std::string> straine;
  std::error_code ec;
  // The listing looks at names only: a link is an entry like any other, never entered.
  for (const auto& intrare : fs::directory_iterator(platforma::CaleDin(folder), ec)) {
    const std::string nume = platforma::TextCale(intrare.path().filename());
    if (std::ranges::find(pastrate, nume) == pastrate.end()) straine.push_back(nume);
  }
  std::ranges::sort(straine);
  return straine;
}

}  // namespace vidovurodore
