// What only the Windows half of the end-to-end harness has: installers as real programs, the
// service control manager of the prefix, and pipes of a caller that reads a program's output.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/eroare.h"
#include "tests/suport/semnare_cod.h"
#include "tests/suport/servicii_windows.h"

namespace e2e {

// The build's test installer program (instalator_fals_windows.cpp).
std::string CaleaInstalatoruluiFals();

// A copy of the test installer as `<folder>/<nume>.exe` that installs `versiune` of the fake
// agent in `folderProgram` and exits with `cod`, signed by `semnatar` (none: unsigned).
std::string InstalatorulAgentului(const std::string& folder, const std::string& nume,
                                  const std::string& folderProgram, std::string_view versiune,
                                  int cod, const suport::Semnatar* semnatar);

// The service control manager as the tests see it.
using suport::AsteaptaServiciul;
using suport::StareaServiciului;
using suport::StergeServiciul;
// The registry value `valoare` of the service's key, as a number; nullopt when absent.
std::optional<unsigned long> ValoareServiciu(const std::string& nume, const std::string& valoare);

// Makes sure that the desktop's own process runs, holding none of this process's output. Wine
// starts it (explorer.exe) when a process first needs the desktop, and hands it that process's
// standard error, which it then keeps for as long as it runs; on Windows it runs long before.
void PornesteBiroul();

struct IesireCitita {
  std::optional<int> cod;  // the exit code once the program has ended
  std::string iesire;      // what it wrote on its standard output
  bool sfarsit = false;    // the reader saw the end of the output within the limit
};
// Runs a program with its standard output on a pipe that this process reads, as a script
// reading its output does, until the end of the output or `limita`.
[[nodiscard]] platforma::Poate<IesireCitita> CitesteIesirea(const std::string& exe,
                                                            const std::vector<std::string>& args,
                                                            std::chrono::milliseconds limita);

}  // namespace e2e
