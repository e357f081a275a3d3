// Benchmark: the package check against `openssl dgst -sha256` on the same 256 MiB file,
// and the process's peak memory before and after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "actualizare/liber.h"
#include "bench/raportor.h"
#include "platforma/cripto.h"
#include "tests/suport/director_temporar.h"

extern char** environ;

namespace {

constexpr std::int64_t kMarime = std::int64_t{256} << 20;
using Ceas = std::chrono::steady_clock;

long VarfRssKiB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

// Pseudo-random content (the hash does not care, but a file of zeros could be sparse).
actualizare::Pachet ScriePachet(const std::string& cale) {
  std::ofstream f(cale, std::ios::binary | std::ios::trunc);
  std::vector<char> bloc(1 << 20);
  std::uint64_t x = 0x9e3779b97f4a7c15u;
  platforma::Sha256 h;
  for (std::int64_t scris = 0; scris < kMarime; scris += static_cast<std::int64_t>(bloc.size())) {
    for (char& c : bloc) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x);
    }
    f.write(bloc.data(), static_cast<std::streamsize>(bloc.size()));
    h.adauga({bloc.data(), bloc.size()});
  }
  f.close();
  auto a = h.termina();
  if (!f || !a) throw std::runtime_error("cannot write the test package " + cale);
  return {"rudad-evorizo/9.9.9/setup.exe", platforma::Hex(*a), kMarime};
}

struct ActiuniFisiere {
  posix_spawn_file_actions_t a;
  ActiuniFisiere() { posix_spawn_file_actions_init(&a); }
  ~ActiuniFisiere() { posix_spawn_file_actions_destroy(&a); }
  ActiuniFisiere(const ActiuniFisiere&) = delete;
  ActiuniFisiere& operator=(const ActiuniFisiere&) = delete;
};

// One `openssl dgst -sha256` child with its output thrown away; seconds on the monotonic clock,
// start-up included.
double SecundeOpenssl(const std::string& cale) {
  ActiuniFisiere fa;
  posix_spawn_file_actions_addopen(&fa.a, 1, "/dev/null", O_WRONLY, 0);
  std::string a0 = "openssl", a1 = "dgst", a2 = "-sha256", a3 = cale;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  const auto t0 = Ceas::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "openssl", &fa.a, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot start openssl");
  }
  int stare = 0;
  if (waitpid(pid, &stare, 0) != pid || !WIFEXITED(stare) || WEXITSTATUS(stare) != 0) {
    throw std::runtime_error("openssl dgst failed");
  }
  return std::chrono::duration<double>(Ceas::now() - t0).count();
}

void MasoaraPachet(benchmark::State& st, const std::string& cale, const actualizare::Pachet& p) {
  for (auto _ : st) {
    const auto t0 = Ceas::now();
    auto r = actualizare::VerificaPachet(cale, p);
    st.SetIterationTime(std::chrono::duration<double>(Ceas::now() - t0).count());
    if (!r) {
      st.SkipWithError(r.error().text().c_str());
      break;
    }
  }
  st.SetBytesProcessed(st.iterations() * kMarime);
}

void MasoaraOpenssl(benchmark::State& st, const std::string& cale) {
  for (auto _ : st) st.SetIterationTime(SecundeOpenssl(cale));
  st.SetBytesProcessed(st.iterations() * kMarime);
}

using bench::Initializeaza;
using bench::Raportor;

}  // namespace

int main(int argc, char** argv) {
  Initializeaza(argc, argv);
  suport::DirectorTemporar dir;
  const std::string cale = dir.sub("setup.exe");
  const actualizare::Pachet pachet = ScriePachet(cale);
  SecundeOpenssl(cale);  // the page cache holds the file for both contenders

  benchmark::RegisterBenchmark("VerificaPachet", [&](auto& st) { MasoaraPachet(st, cale, pachet); })
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("openssl_dgst", [&](auto& st) { MasoaraOpenssl(st, cale); })
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly()
      ->Unit(benchmark::kMillisecond);

  Raportor raportor;
  const long rssInainte = VarfRssKiB();
  benchmark::RunSpecifiedBenchmarks(&raportor);
  const long rssDupa = VarfRssKiB();
  benchmark::Shutdown();

  const auto noi = raportor.secunde.find("VerificaPachet");
  const auto ei = raportor.secunde.find("openssl_dgst");
  if (noi != raportor.secunde.end() && ei != raportor.secunde.end()) {
    const double mib = static_cast<double>(kMarime) / (1 << 20);
    std::printf("VerificaPachet: %.0f MiB/s, openssl dgst: %.0f MiB/s\n", mib / noi->second,
                mib / ei->second);
    std::printf("throughput ratio VerificaPachet/openssl: %.3f (goal >= 0.9)\n",
                ei->second / noi->second);
  }
  std::printf("peak RSS before: %ld KiB, after: %ld KiB (growth %ld KiB, file %lld KiB)\n",
              rssInainte, rssDupa, rssDupa - rssInainte, static_cast<long long>(kMarime >> 10));
  return 0;
}
