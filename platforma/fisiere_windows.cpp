// File operations on Windows, by UTF-16 paths.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace platforma {

std::FILE* detaliu::Deschide(const std::string& cale, const char* mod) {
  return _wfopen(Lat(cale).c_str(), Lat(mod).c_str());
}

Poate<void> Redenumeste(const std::string& din, const std::string& in) {
  if (!MoveFileExW(Lat(din).c_str(), Lat(in).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const auto ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return Esec(EroareFisier("rename " + din, in, ec));
  }
  return {};
}

std::string DirectorProgrameImplicit() {
  return "C:\\Program Files";
}

std::string VariabilaMediu(const char* nume) {
  const wchar_t* v = _wgetenv(Lat(nume).c_str());
  return v ? Ingust(v) : "";
}

}  // namespace platforma
