// Detached start on Windows: a process that outlives the service and its job.
#include <windows.h>

#include <system_error>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

platforma::Poate<void> pornesteDetasatOS(const std::string& exe,
                                         const std::vector<std::string>& argumente) {
  std::wstring linie = platforma::Lat(LinieDeComanda(exe, argumente));
  const std::wstring dir = platforma::Lat(platforma::DirectorulLui(exe));
  const std::wstring cale = platforma::Lat(exe);

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Maner nul{CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &sa, OPEN_EXISTING, 0, nullptr)};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = si.hStdOutput = si.hStdError = nul.get();

  for (DWORD flags :
       {DWORD(CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS),
        DWORD(CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS)}) {
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(cale.c_str(), linie.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       dir.c_str(), &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return {};
    }
    const DWORD cod = GetLastError();
    // A job that forbids breaking away answers "access denied": try without.
    if (cod != ERROR_ACCESS_DENIED) return platforma::Esec(platforma::EroareWindows(cod));
  }
  return platforma::Esec(platforma::EroareWindows(ERROR_ACCESS_DENIED));
}

}  // namespace vidovurodore
