// The process's own figures from the process status and time functions.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <sstream>
#include <string>

#include "bench/memorie.h"

namespace bench {

namespace {

double Secunde(const FILETIME& t) {
  ULARGE_INTEGER u;
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  return static_cast<double>(u.QuadPart) / 1e7;
}

}  // namespace

std::string RaportProces() {
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m),
                       sizeof m);
  FILETIME creat{}, iesit{}, nucleu{}, utilizator{};
  GetProcessTimes(GetCurrentProcess(), &creat, &iesit, &nucleu, &utilizator);
  std::ostringstream o;
  o << "rss_kib=" << m.WorkingSetSize / 1024 << " anon_kib=" << m.PrivateUsage / 1024
    << " varf_kib=" << m.PeakWorkingSetSize / 1024
    << " cpu_s=" << Secunde(nucleu) + Secunde(utilizator) << " disc_octeti=-1";
  return o.str();
}

}  // namespace bench
