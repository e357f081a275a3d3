// The running executable's path from GetModuleFileNameW.
#include <windows.h>

#include <string>

#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

platforma::Poate<std::string> caleaExecutabilului() {
  // Long paths do not fit MAX_PATH; the buffer grows until the name is not cut.
  std::wstring cale(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, cale.data(), static_cast<DWORD>(cale.size()));
    if (n == 0) {
      return platforma::Esec(platforma::Eroare::Inveleste(
          "calea executabilului nu se poate afla: ", platforma::EroareWindows(GetLastError())));
    }
    if (n < cale.size()) {
      cale.resize(n);
      return platforma::Ingust(cale);
    }
    if (cale.size() >= 32768) return platforma::Esec("calea executabilului e prea lungă");
    cale.resize(cale.size() * 2);
  }
}

}  // namespace vidovurodore
