// The machine's WinHTTP proxy, set through the function that `netsh winhttp set proxy` uses; the
// registry value it writes is kept and put back byte for byte (or removed when there was none).
#include <windows.h>
// After windows.h:
#include <winhttp.h>

#include <stdexcept>

#include "platforma/text_windows.h"
#include "tests/suport/proxy_masina.h"

namespace suport {

namespace {

constexpr wchar_t kCheie[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kValoare[] = L"WinHttpSettings";

}  // namespace

ProxyulMasinii::ProxyulMasinii(const std::string& adresa, const std::string& ocolite) {
  DWORD n = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCheie, kValoare, RRF_RT_REG_BINARY, nullptr, nullptr, &n) ==
      ERROR_SUCCESS) {
    vechi_.resize(n);
    exista_ = RegGetValueW(HKEY_LOCAL_MACHINE, kCheie, kValoare, RRF_RT_REG_BINARY, nullptr,
                           vechi_.data(), &n) == ERROR_SUCCESS;
    vechi_.resize(n);
  }
  std::wstring proxy = platforma::Lat(adresa);
  std::wstring ocol = platforma::Lat(ocolite);
  WINHTTP_PROXY_INFO info{};
  info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  info.lpszProxy = proxy.data();
  info.lpszProxyBypass = ocol.empty() ? nullptr : ocol.data();
  if (!WinHttpSetDefaultProxyConfiguration(&info)) {
    throw std::runtime_error("WinHttpSetDefaultProxyConfiguration: " +
                             std::to_string(GetLastError()));
  }
}

ProxyulMasinii::~ProxyulMasinii() {
  HKEY cheie = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCheie, 0, KEY_SET_VALUE, &cheie) != ERROR_SUCCESS) return;
  if (exista_) {
    RegSetValueExW(cheie, kValoare, 0, REG_BINARY, reinterpret_cast<const BYTE*>(vechi_.data()),
                   static_cast<DWORD>(vechi_.size()));
  } else {
    RegDeleteValueW(cheie, kValoare);
  }
  RegCloseKey(cheie);
}

}  // namespace suport
