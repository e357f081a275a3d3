// The measurements' shared helpers.
#include "bench/masuri_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {

Rulare Ruleaza(const std::vector<std::string>& argv) {
  int conducta[2];
  if (pipe2(conducta, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, conducta[1], 1);
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  Rulare r;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int e = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(conducta[1]);
  if (e != 0) {
    close(conducta[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  char buf[4096];
  for (ssize_t n; (n = read(conducta[0], buf, sizeof buf)) != 0;) {
    if (n > 0) r.iesire.append(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(conducta[0]);
  int stare = 0;
  rusage u{};
  while (wait4(pid, &stare, 0, &u) < 0 && errno == EINTR) {
  }
  r.secunde = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cod = WIFEXITED(stare) ? WEXITSTATUS(stare) : 128 + WTERMSIG(stare);
  r.varfKib = u.ru_maxrss;
  return r;
}

double Valoare(const std::string& linie, const std::string& cheie) {
  const auto p = linie.find(cheie + "=");
  if (p == std::string::npos || (p > 0 && linie[p - 1] != ' ' && linie[p - 1] != '\n')) {
    throw std::runtime_error("no " + cheie + " in: " + linie);
  }
  return std::stod(linie.substr(p + cheie.size() + 1));
}

double Mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void AdaugaAleator(const std::string& cale, std::int64_t octeti, std::uint64_t samanta) {
  std::ofstream f(cale, std::ios::binary | std::ios::app);
  std::vector<std::uint64_t> bloc(1 << 17);
  std::uint64_t x = samanta | 1;
  for (std::int64_t scris = 0; scris < octeti;) {
    for (auto& c : bloc) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = x;
    }
    const auto n = std::min<std::int64_t>(octeti - scris, bloc.size() * 8);
    f.write(reinterpret_cast<const char*>(bloc.data()), static_cast<std::streamsize>(n));
    scris += n;
  }
  if (!f.flush()) throw std::runtime_error("cannot write " + cale);
}

std::string CautaProgram(const std::string& nume) {
  const char* cale = std::getenv("PATH");
  std::string rest = cale ? cale : "/usr/bin:/bin";
  for (std::size_t p = 0; p <= rest.size();) {
    const auto q = std::min(rest.find(':', p), rest.size());
    const auto candidat = std::filesystem::path(rest.substr(p, q - p)) / nume;
    if (access(candidat.c_str(), X_OK) == 0) return candidat.string();
    p = q + 1;
  }
  return "";
}

}  // namespace bench
