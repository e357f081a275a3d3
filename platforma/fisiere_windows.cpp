// File operations on Windows, by UTF-16 paths.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace platforma {

std::FILE* detaliu::Deschide(const std::string& cale, const char* mod) {
  return _wfopen(Lat(cale).c_str(), Lat(mod).c_str());
}

bool detaliu::SincronizeazaFisier(std::FILE* f) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return false;
  if (FlushFileBuffers(h)) return true;
  errno = EIO;
  return false;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH already returns once the rename is on the disk.
Poate<void> detaliu::SincronizeazaDirector(const std::string&) {
  return {};
}

Poate<void> Redenumeste(const std::string& din, const std::string& in) {
  if (!MoveFileExW(Lat(din).c_str(), Lat(in).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const auto ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return Esec(EroareFisier("rename " + din, in, ec));
  }
  return {};
}

Eroare detaliu::EroareCod(std::error_code ec) {
  // The standard library's text of a Windows code is in the ANSI code page.
  if (ec.category() == std::system_category()) return EroareWindows(static_cast<DWORD>(ec.value()));
  return EroareCodPortabil(ec);
}

std::string DirectorProgrameImplicit() {
  return "C:\\Program Files";
}

std::string VariabilaMediu(const char* nume) {
  const wchar_t* v = _wgetenv(Lat(nume).c_str());
  return v ? Ingust(v) : "";
}

}  // namespace platforma
