// Detached start on POSIX: the child-process helper's detached start, in the program's folder.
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

}  // namespace vidovurodore
