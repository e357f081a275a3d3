// The machine's processes from a tool-help snapshot, and their image paths.
#include "cmd/vidovurodore/os/instantaneu_windows.h"

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore::windows {

using platforma::Eroare;
using platforma::Esec;

platforma::Poate<void> PentruFiecareProces(const std::function<void(const PROCESSENTRY32W&)>& f) {
  const Maner instantaneu(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!instantaneu) return Esec(platforma::EroareWindows(GetLastError()));
  PROCESSENTRY32W intrare{};
  intrare.dwSize = sizeof intrare;
  for (BOOL ok = Process32FirstW(instantaneu.get(), &intrare); ok;
       ok = Process32NextW(instantaneu.get(), &intrare)) {
    f(intrare);
  }
  const DWORD cod = GetLastError();
  if (cod != ERROR_NO_MORE_FILES) return Esec(platforma::EroareWindows(cod));
  return {};
}

platforma::Poate<std::string> ImagineaProcesului(DWORD pid) {
  const std::string ce = "procesul " + std::to_string(pid) + ": ";
  const Maner p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!p) return Esec(Eroare::Inveleste(ce, platforma::EroareWindows(GetLastError())));
  std::wstring cale(32768, L'\0');
  DWORD n = static_cast<DWORD>(cale.size());
  if (!QueryFullProcessImageNameW(p.get(), 0, cale.data(), &n)) {
    return Esec(Eroare::Inveleste(ce, platforma::EroareWindows(GetLastError())));
  }
  cale.resize(n);
  return platforma::Ingust(cale);
}

}  // namespace vidovurodore::windows
