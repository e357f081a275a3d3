// The service runs when the service control manager says so.
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

std::string CaleLacatServiciu(const std::string&) {
  return "";
}

bool serviciulEInregistrat(const std::string&) {
  // The query right alone, which the default rules of a service give every interactive user.
  const ManerServiciu scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return false;
  const std::wstring nume = platforma::Lat(kNumeServiciu);
  return ManerServiciu(OpenServiceW(scm.get(), nume.c_str(), SERVICE_QUERY_STATUS)).get() !=
         nullptr;
}

bool serviciulRuleaza(const std::string&) {
  const ManerServiciu scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return false;
  const std::wstring nume = platforma::Lat(kNumeServiciu);
  const ManerServiciu serviciu(OpenServiceW(scm.get(), nume.c_str(), SERVICE_QUERY_STATUS));
  if (!serviciu) return false;
  SERVICE_STATUS_PROCESS stare{};
  DWORD necesar = 0;
  if (!QueryServiceStatusEx(serviciu.get(), SC_STATUS_PROCESS_INFO,
                            reinterpret_cast<LPBYTE>(&stare), sizeof stare, &necesar)) {
    return false;
  }
  return stare.dwCurrentState == SERVICE_RUNNING;
}

}  // namespace vidovurodore
