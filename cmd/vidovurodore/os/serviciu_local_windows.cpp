// The LOCAL SERVICE account's token and environment, and the system's own environment.
#include "cmd/vidovurodore/os/serviciu_local_windows.h"
// After windows.h:
#include <userenv.h>

#include <algorithm>
#include <cwchar>
#include <span>
#include <string>
#include <vector>

#include "platforma/eroare_windows.h"

namespace vidovurodore::windows {

namespace {

using platforma::Esec;
using platforma::Poate;

// One class of information about `token`; empty when it cannot be read.
std::vector<BYTE> informatie(HANDLE token, TOKEN_INFORMATION_CLASS c) {
  DWORD n = 0;
  GetTokenInformation(token, c, nullptr, 0, &n);
  std::vector<BYTE> b(n);
  if (n == 0 || !GetTokenInformation(token, c, b.data(), n, &n)) b.clear();
  return b;
}

// The Windows folder as the system knows it, not as a variable of this process says.
std::wstring folderulWindows() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const UINT n = GetSystemWindowsDirectoryW(buf.data(), static_cast<UINT>(buf.size()));
    if (n == 0) return L"C:\\Windows";
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n);
  }
}

// The PATH variable with the system's own folders alone.
std::wstring caleaSistemului(const std::wstring& w) {
  return L"PATH=" + w + L"\\System32;" + w + L";" + w + L"\\System32\\Wbem";
}

// An environment block: each "name=value" ended by a zero, and one more zero after the last.
std::wstring BlocMediu(std::span<const std::wstring> variabile) {
  std::wstring bloc;
  for (const auto& v : variabile) {
    bloc += v;
    bloc.push_back(L'\0');
  }
  bloc.push_back(L'\0');
  return bloc;
}

}  // namespace

Poate<Maner> JetonServiciuLocal() {
  // No password: the account has none, and Windows takes this logon from the system account.
  HANDLE t = nullptr;
  if (!LogonUserW(L"LocalService", L"NT AUTHORITY", nullptr, LOGON32_LOGON_SERVICE,
                  LOGON32_PROVIDER_DEFAULT, &t)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  Maner jeton(t);
  // Wine answers every logon with a made-up handle: a token is one only when it can be read.
  if (informatie(jeton.get(), TokenUser).empty()) {
    return Esec(platforma::EroareWindows(GetLastError() == ERROR_SUCCESS ? ERROR_INVALID_HANDLE
                                                                         : GetLastError()));
  }
  return jeton;
}

Poate<std::wstring> MediulLui(HANDLE jeton) {
  void* bloc = nullptr;
  if (!CreateEnvironmentBlock(&bloc, jeton, FALSE)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  std::vector<std::wstring> variabile;
  for (const wchar_t* v = static_cast<const wchar_t*>(bloc); *v != L'\0'; v += wcslen(v) + 1) {
    // The system's PATH may name folders that installers made writable to users.
    if (CompareStringOrdinal(v, 5, L"PATH=", 5, TRUE) != CSTR_EQUAL) variabile.emplace_back(v);
  }
  DestroyEnvironmentBlock(bloc);
  variabile.push_back(caleaSistemului(folderulWindows()));
  // Sorted without regard to case, as Windows keeps an environment block.
  std::ranges::sort(variabile, [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  return BlocMediu(variabile);
}

bool RefuzaIdentitatea(DWORD cod) {
  switch (cod) {
    case ERROR_PRIVILEGE_NOT_HELD:     // the caller lacks SeAssignPrimaryToken or SeIncreaseQuota
    case ERROR_ACCESS_DENIED:          // the account may not run the program, or its desktop
    case ERROR_BAD_TOKEN_TYPE:         // not a primary token
    case ERROR_TOKEN_ALREADY_IN_USE:   // the token is another process's already
    case ERROR_INVALID_HANDLE:         // not a token at all
    case ERROR_NO_SUCH_LOGON_SESSION:  // its logon session has ended
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return true;
    default:
      return false;
  }
}

std::wstring MediulSistemului() {
  const std::wstring w = folderulWindows();
  // Sorted without regard to case, as Windows keeps an environment block.
  const std::wstring variabile[] = {
      L"ComSpec=" + w + L"\\System32\\cmd.exe",
      caleaSistemului(w),
      L"SystemDrive=" + w.substr(0, 2),
      L"SystemRoot=" + w,
      L"TEMP=" + w + L"\\Temp",
      L"TMP=" + w + L"\\Temp",
      L"windir=" + w,
  };
  return BlocMediu(variabile);
}

}  // namespace vidovurodore::windows
