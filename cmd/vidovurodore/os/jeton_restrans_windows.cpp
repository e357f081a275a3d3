// The confined token: CreateRestrictedToken, then the low mandatory label.
#include "cmd/vidovurodore/os/jeton_restrans_windows.h"

#include <vector>

#include "cmd/vidovurodore/os/utilizator_windows.h"
#include "platforma/eroare_windows.h"

namespace vidovurodore::windows {

namespace {

using platforma::Esec;
using platforma::Poate;

struct Sid {
  BYTE octeti[SECURITY_MAX_SID_SIZE];
};

Poate<Sid> sidCunoscut(WELL_KNOWN_SID_TYPE tip) {
  Sid s{};
  DWORD n = sizeof s.octeti;
  if (!CreateWellKnownSid(tip, nullptr, s.octeti, &n)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return s;
}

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

}  // namespace

Poate<Maner> JetonRestrans() {
  HANDLE t = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                        &t)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  const Maner propriu(t);
  auto admin = sidCunoscut(WinBuiltinAdministratorsSid);
  if (!admin) return Esec(admin.error());
  auto sistem = sidCunoscut(WinLocalSystemSid);
  if (!sistem) return Esec(sistem.error());
  // The service's own account is the system account; run by an administrator (o-data), it is
  // that administrator's. SIDs the token does not hold are ignored.
  std::vector<BYTE> eu = UtilizatorulTokenului(propriu.get());
  SID_AND_ATTRIBUTES dezactivate[3] = {{admin->octeti, 0}, {sistem->octeti, 0}, {nullptr, 0}};
  DWORD numar = 2;
  if (!eu.empty() && !EqualSid(eu.data(), sistem->octeti)) dezactivate[numar++].Sid = eu.data();

  // The privileges are also named one by one (all but SeChangeNotify): Windows ignores the list
  // beside DISABLE_MAX_PRIVILEGE, and Wine, which ignores the flag, removes what the list names.
  std::vector<LUID_AND_ATTRIBUTES> sterse;
  if (const std::vector<BYTE> p = informatie(propriu.get(), TokenPrivileges); !p.empty()) {
    LUID notificare{};
    LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &notificare);
    const auto* lista = reinterpret_cast<const TOKEN_PRIVILEGES*>(p.data());
    for (DWORD i = 0; i < lista->PrivilegeCount; ++i) {
      const LUID l = lista->Privileges[i].Luid;
      if (l.LowPart != notificare.LowPart || l.HighPart != notificare.HighPart) {
        sterse.push_back({l, 0});
      }
    }
  }
  HANDLE r = nullptr;
  if (!CreateRestrictedToken(propriu.get(), DISABLE_MAX_PRIVILEGE, numar, dezactivate,
                             static_cast<DWORD>(sterse.size()), sterse.data(), 0, nullptr, &r)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  Maner restrans(r);
  auto jos = sidCunoscut(WinLowLabelSid);
  if (!jos) return Esec(jos.error());
  TOKEN_MANDATORY_LABEL eticheta{};
  eticheta.Label.Sid = jos->octeti;
  eticheta.Label.Attributes = SE_GROUP_INTEGRITY;
  if (!SetTokenInformation(restrans.get(), TokenIntegrityLevel, &eticheta,
                           sizeof eticheta + GetLengthSid(jos->octeti))) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return restrans;
}

std::wstring MediulRestrans() {
  const std::wstring w = folderulWindows();
  // Sorted without regard to case, as Windows keeps an environment block.
  const std::wstring variabile[] = {
      L"ComSpec=" + w + L"\\System32\\cmd.exe",
      L"PATH=" + w + L"\\System32;" + w + L";" + w + L"\\System32\\Wbem",
      L"SystemDrive=" + w.substr(0, 2),
      L"SystemRoot=" + w,
      L"TEMP=" + w + L"\\Temp",
      L"TMP=" + w + L"\\Temp",
      L"windir=" + w,
  };
  std::wstring bloc;
  for (const auto& v : variabile) {
    bloc += v;
    bloc.push_back(L'\0');
  }
  bloc.push_back(L'\0');
  return bloc;
}

}  // namespace vidovurodore::windows
