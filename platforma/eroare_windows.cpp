// Windows error codes as error values, with the system's message in UTF-8.
#include "platforma/eroare_windows.h"

#include <windows.h>
// After windows.h:
#include <winhttp.h>

#include <string>

#include "platforma/text_windows.h"

namespace platforma {

Eroare EroareWindows(unsigned long cod) {
  const Fel fel = cod == ERROR_FILE_NOT_FOUND || cod == ERROR_PATH_NOT_FOUND ? Fel::Negasit
                  : cod == ERROR_ACCESS_DENIED                               ? Fel::Permisiune
                                                                             : Fel::Oarecare;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // WinHTTP's codes have their texts in its own module, which is loaded when they occur.
  HMODULE modul = nullptr;
  if (cod >= WINHTTP_ERROR_BASE && cod <= WINHTTP_ERROR_LAST) {
    modul = GetModuleHandleW(L"winhttp.dll");
    if (modul != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* buf = nullptr;
  const DWORD n =
      FormatMessageW(flags, modul, cod, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf != nullptr ? buf : L"", n);
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  if (!text.empty()) return Eroare(Ingust(text), fel);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (int i = 7; i >= 0; --i) hex += kHex[(cod >> (4 * i)) & 0xF];
  return Eroare("eroarea Windows " + hex, fel);
}

}  // namespace platforma
