// The running executable's path from /proc/self/exe.
#include <filesystem>
#include <system_error>

#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

platforma::Poate<std::string> caleaExecutabilului() {
  std::error_code ec;
  const auto cale = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return platforma::Esec(platforma::EroareFisier("readlink", "/proc/self/exe", ec));
  return platforma::TextCale(cale);
}

}  // namespace vidovurodore
