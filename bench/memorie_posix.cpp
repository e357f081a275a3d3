// The process's own figures from /proc and getrusage.
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/memorie.h"

namespace bench {

namespace {

// The value of `cheie` in a "Cheie:   123 kB" file such as /proc/self/status; -1 when absent.
long long Camp(const char* fisier, const std::string& cheie) {
  std::ifstream f(fisier);
  std::string linie;
  while (std::getline(f, linie)) {
    if (linie.starts_with(cheie + ":")) return std::stoll(linie.substr(cheie.size() + 1));
  }
  return -1;
}

}  // namespace

std::string RaportProces() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  const double cpu = static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                     static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  std::ostringstream o;
  o << "rss_kib=" << Camp("/proc/self/status", "VmRSS")
    << " anon_kib=" << Camp("/proc/self/status", "RssAnon") << " varf_kib=" << r.ru_maxrss
    << " cpu_s=" << cpu << " disc_octeti=" << Camp("/proc/self/io", "write_bytes");
  return o.str();
}

}  // namespace bench
