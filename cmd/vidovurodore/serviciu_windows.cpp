// Service mode and the service's administrative words on Windows, for the running program.
#include "cmd/vidovurodore/serviciu_windows.h"

#include <windows.h>

#include "cmd/vidovurodore/procese.h"
#include "cmd/vidovurodore/rulare.h"
#include "cmd/vidovurodore/serviciu.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

namespace {

platforma::Poate<std::string> caleaExecutabilului() {
  std::wstring cale(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, cale.data(), static_cast<DWORD>(cale.size()));
    if (n == 0) return platforma::Esec(EroareApel("GetModuleFileNameW", GetLastError()));
    // A full buffer may hold a cut path: try again with more room.
    if (n < cale.size()) {
      cale.resize(n);
      return platforma::Ingust(cale);
    }
    cale.resize(cale.size() * 2);
  }
}

}  // namespace

platforma::Poate<void> ruleazaServiciul(const std::string& dir) {
  return ruleazaServiciulCu(serviciu{dir, bucla});
}

platforma::Poate<void> instaleazaServiciul(const std::vector<std::string>& cuvinte) {
  // The executable's path alone, so that the service starts in service mode.
  return instaleazaServiciulCu(cuvinte, []() -> platforma::Poate<std::string> {
    const platforma::Poate<std::string> cale = caleaExecutabilului();
    if (!cale) return std::unexpected(cale.error());
    return CitatArgument(*cale);
  });
}

}  // namespace vidovurodore
