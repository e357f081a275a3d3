// Detached start on POSIX: the child-process helper's detached start, in the program's folder;
// the programs that processes run, from /proc.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

namespace {

// --- Security-critical: which running copies of the guard are root's own. ---
// Any user may run a program file they can read, and the count of a guard's copy that runs
// decides whether a cycle starts the next one: a copy run by someone else would stop every
// update. Only a process whose real and effective users are root, or this process's own user,
// counts.
bool AlSistemului(const std::filesystem::path& proces) {
  std::ifstream stare(proces / "status");
  std::string linie;
  while (std::getline(stare, linie)) {
    if (!linie.starts_with("Uid:")) continue;
    std::istringstream campuri(linie.substr(4));
    long real = -1, efectiv = -1;
    campuri >> real >> efectiv;
    const auto deIncredere = [](long uid) {
      return uid == 0 || uid == static_cast<long>(::geteuid());
    };
    return campuri && deIncredere(real) && deIncredere(efectiv);
  }
  return false;
}
// --- End of the security-critical stretch. ---

}  // namespace

bool RuleazaDin(const std::string& exe) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path cautat = fs::weakly_canonical(platforma::CaleDin(exe), ec);
  if (ec) return false;
  for (const auto& intrare : fs::directory_iterator("/proc", ec)) {
    const std::string nume = intrare.path().filename().string();
    if (nume.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ecProces;
    if (fs::read_symlink(intrare.path() / "exe", ecProces) == cautat &&
        AlSistemului(intrare.path())) {
      return true;
    }
  }
  return false;
}

}  // namespace vidovurodore
