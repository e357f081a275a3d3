// The last-write time by SetFileTime, to the FILETIME's 100 ns.
#include <windows.h>

#include <stdexcept>

#include "platforma/text_windows.h"
#include "tests/suport/timp_fisier.h"

namespace suport {

void PuneTimpulScrierii(const std::string& cale, std::int64_t valoare) {
  const HANDLE h = CreateFileW(platforma::Lat(cale).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileW " + cale);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(valoare) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(valoare) >> 32);
  const BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  if (!ok) throw std::runtime_error("SetFileTime " + cale);
}

}  // namespace suport
