// Detached start on POSIX: the child-process helper's detached start, in the program's folder;
// the programs that processes run, from /proc.
#include <filesystem>
#include <string_view>

#include "cmd/vidovurodore/os/copil_posix.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

platforma::Poate<void> pornesteDetasatOS(const std::string& exe,
                                         const std::vector<std::string>& argumente) {
  auto r = posix::PornesteDetasat({.exe = exe,
                                   .argumente = argumente,
                                   .mediu = std::nullopt,
                                   .director = platforma::DirectorulLui(exe),
                                   .ca = std::nullopt,
                                   .sesiuneNoua = false,
                                   .iesire = -1});
  // The program's own folder is entered first: a failure there still names the program.
  if (!r && r.error().text().find(exe) == std::string::npos) {
    return platforma::Esec(platforma::Eroare::Inveleste("exec " + exe + ": ", r.error()));
  }
  return r;
}

bool RuleazaDin(const std::string& exe) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path cautat = fs::weakly_canonical(platforma::CaleDin(exe), ec);
  if (ec) return false;
  for (const auto& intrare : fs::directory_iterator("/proc", ec)) {
    const std::string nume = intrare.path().filename().string();
    if (nume.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ecProces;
    if (fs::read_symlink(intrare.path() / "exe", ecProces) == cautat) return true;
  }
  return false;
}

}  // namespace vidovurodore
