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

  HANDLE r = nullptr;
  if (!CreateRestrictedToken(propriu.get(), DISABLE_MAX_PRIVILEGE, numar, dezactivate, 0, nullptr,
                             0, nullptr, &r)) {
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
