// The long run's counts from /proc, and the stand-in publisher check with the test authority.
#include <dirent.h>

#include <fstream>
#include <string>

#include "bench/lung.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"

namespace bench::lung {

namespace {

// The entries of a /proc folder, without "." and "..".
long long Intrari(const char* folder) {
  DIR* d = opendir(folder);
  if (d == nullptr) return -1;
  long long n = 0;
  while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

}  // namespace

std::map<std::string, long long> Numaratori() {
  long long anon = -1;
  std::ifstream stare("/proc/self/status");
  for (std::string l; std::getline(stare, l);) {
    if (l.starts_with("RssAnon:")) anon = std::stoll(l.substr(8));
  }
  // The listing holds a descriptor of its own while it counts.
  return {{"descriptori", Intrari("/proc/self/fd") - 1},
          {"fire", Intrari("/proc/self/task")},
          {"privat_kib", anon}};
}

std::string Build() {
  return "Linux build";
}

std::string FolderulProgramelor(const std::string& temporar) {
  return temporar;
}

vidovurodore::FunctieSemnatura Semnatura(const std::string& certificatCa) {
  return [certificatCa](const std::string& cale) {
    return vidovurodore::verificaSemnaturaCuAutoritati(cale, certificatCa);
  };
}

}  // namespace bench::lung
