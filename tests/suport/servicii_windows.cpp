// The service control manager's services, waited for until they settle.
#include "tests/suport/servicii_windows.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/text_windows.h"

namespace suport {

namespace {

// Whether some service is starting or stopping now; true also when the manager cannot answer.
bool CevaSeMisca() {
  const vidovurodore::ManerServiciu m(
      OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
  if (!m) return true;
  std::vector<BYTE> buf(64 * 1024);
  DWORD necesar = 0;
  DWORD numar = 0;
  DWORD reluare = 0;
  if (!EnumServicesStatusExW(m.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER,
                             SERVICE_STATE_ALL, buf.data(), static_cast<DWORD>(buf.size()),
                             &necesar, &numar, &reluare, nullptr)) {
    return true;
  }
  const auto* s = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buf.data());
  for (DWORD i = 0; i < numar; ++i) {
    const DWORD stare = s[i].ServiceStatusProcess.dwCurrentState;
    if (stare == SERVICE_START_PENDING || stare == SERVICE_STOP_PENDING) return true;
  }
  return false;
}

}  // namespace

bool AsteaptaServiciileSistemului(std::chrono::milliseconds limita) {
  const auto termen = std::chrono::steady_clock::now() + limita;
  while (CevaSeMisca()) {
    if (std::chrono::steady_clock::now() >= termen) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::optional<StareServiciu> StareaServiciului(const std::string& nume) {
  const vidovurodore::ManerServiciu m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!m) return std::nullopt;
  const vidovurodore::ManerServiciu s(
      OpenServiceW(m.get(), platforma::Lat(nume).c_str(), SERVICE_QUERY_STATUS));
  if (!s) return std::nullopt;
  SERVICE_STATUS_PROCESS st{};
  DWORD n = 0;
  if (!QueryServiceStatusEx(s.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&st),
                            sizeof st, &n)) {
    return std::nullopt;
  }
  return StareServiciu{st.dwCurrentState, st.dwProcessId, st.dwCheckPoint, st.dwWaitHint};
}

bool AsteaptaServiciul(const std::string& nume, unsigned long stare,
                       std::chrono::milliseconds limita) {
  const auto termen = std::chrono::steady_clock::now() + limita;
  for (;;) {
    if (const auto s = StareaServiciului(nume); s && s->stare == stare) return true;
    if (std::chrono::steady_clock::now() >= termen) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void StergeServiciul(const std::string& nume) {
  const vidovurodore::ManerServiciu m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!m) return;
  const vidovurodore::ManerServiciu s(
      OpenServiceW(m.get(), platforma::Lat(nume).c_str(), SERVICE_ALL_ACCESS));
  if (!s) return;
  SERVICE_STATUS st{};
  ControlService(s.get(), SERVICE_CONTROL_STOP, &st);
  if (!AsteaptaServiciul(nume, SERVICE_STOPPED, std::chrono::seconds(30))) {
    if (const auto acum = StareaServiciului(nume); acum && acum->pid != 0) {
      const vidovurodore::Maner p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, acum->pid));
      if (p) {
        TerminateProcess(p.get(), 1);
        WaitForSingleObject(p.get(), 5000);
      }
    }
  }
  DeleteService(s.get());
}

}  // namespace suport
