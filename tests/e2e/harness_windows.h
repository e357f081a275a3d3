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

namespace e2e {

// The build's test installer program (instalator_fals_windows.cpp).
std::string CaleaInstalatoruluiFals();

// A copy of the test installer as `<folder>/<nume>.exe` that installs `versiune` of the fake
// agent in `folderProgram` and exits with `cod`, signed by `semnatar` (none: unsigned).
std::string InstalatorulAgentului(const std::string& folder, const std::string& nume,
                                  const std::string& folderProgram, std::string_view versiune,
                                  int cod, const suport::Semnatar* semnatar);

// The service's state as the service control manager reports it (SERVICE_RUNNING and so on),
// and the process that runs it; nullopt when there is no such service.
struct StareServiciu {
  unsigned long stare = 0;
  unsigned long pid = 0;
};
std::optional<StareServiciu> StareaServiciului(const std::string& nume);
// Waits until the service is in `stare`, at most `limita`.
[[nodiscard]] bool AsteaptaServiciul(const std::string& nume, unsigned long stare,
                                     std::chrono::milliseconds limita);
// Stops and deletes the service without the program under test, whatever state it is in.
void StergeServiciul(const std::string& nume);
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
