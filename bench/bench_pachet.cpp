// Benchmark: the package check against a bare OpenSSL EVP SHA-256 with large reads (the
// machine's limit) and against `openssl dgst -sha256`, on the same 256 MiB file in the page
// cache, and the process's peak memory before and after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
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
#include "bench/tabel.h"
#include "platforma/cripto.h"
#include "tests/suport/director_temporar.h"

extern char** environ;

namespace {

// 256 MiB; 1 MiB for the run that only keeps the benchmark working.
std::int64_t kMarime = std::int64_t{256} << 20;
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

// A bare SHA-256 of the file with OpenSSL's EVP, read in blocks of `bloc` bytes.
void MasoaraEvp(benchmark::State& st, const std::string& cale, std::size_t bloc) {
  std::vector<char> buf(bloc);
  for (auto _ : st) {
    const auto t0 = Ceas::now();
    const int fd = open(cale.c_str(), O_RDONLY | O_CLOEXEC);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) {
      EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(n));
    }
    unsigned char a[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, a, &n);
    EVP_MD_CTX_free(ctx);
    close(fd);
    st.SetIterationTime(std::chrono::duration<double>(Ceas::now() - t0).count());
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
  const bool mic = bench::ScoateMic(argc, argv);
  if (mic) kMarime = 1 << 20;
  const int repetitii = mic ? 1 : 5;
  Initializeaza(argc, argv);
  suport::DirectorTemporar dir;
  const std::string cale = dir.sub("setup.exe");
  const actualizare::Pachet pachet = ScriePachet(cale);
  SecundeOpenssl(cale);  // the page cache holds the file for every contender

  const auto inregistreaza = [&](const std::string& nume, auto f) {
    benchmark::RegisterBenchmark(nume.c_str(), f)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitii)
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMillisecond);
  };
  inregistreaza("VerificaPachet", [&](auto& st) { MasoaraPachet(st, cale, pachet); });
  // Block sizes from the program's own up; the fastest stands for what the machine can do.
  const std::vector<std::size_t> blocuri = {std::size_t{1} << 20, std::size_t{4} << 20,
                                            std::size_t{16} << 20};
  for (const std::size_t b : blocuri) {
    inregistreaza("evp_sha256_" + std::to_string(b >> 20) + "MiB",
                  [&, b](auto& st) { MasoaraEvp(st, cale, b); });
  }
  inregistreaza("openssl_dgst", [&](auto& st) { MasoaraOpenssl(st, cale); });

  Raportor raportor;
  const long rssInainte = VarfRssKiB();
  benchmark::RunSpecifiedBenchmarks(&raportor);
  const long rssDupa = VarfRssKiB();
  benchmark::Shutdown();

  const auto& s = raportor.secunde;
  std::string celMaiBun;
  for (const std::size_t b : blocuri) {
    const std::string n = "evp_sha256_" + std::to_string(b >> 20) + "MiB";
    if (s.contains(n) && (celMaiBun.empty() || s.at(n) < s.at(celMaiBun))) celMaiBun = n;
  }
  if (!s.contains("VerificaPachet") || celMaiBun.empty() || !s.contains("openssl_dgst")) {
    std::fprintf(stderr, "a contender has no result\n");
    return 1;
  }
  {
    const double mib = static_cast<double>(kMarime) / (1 << 20);
    const double noi = mib / s.at("VerificaPachet");
    const double evp = mib / s.at(celMaiBun);
    const double dgst = mib / s.at("openssl_dgst");
    bench::Rand(bench::F("package check (size + SHA-256), %.0f MiB in the page cache", mib),
                bench::F("%.0f MiB/s", noi),
                bench::F("EVP SHA-256, %s reads, %.0f MiB/s", celMaiBun.substr(11).c_str(), evp),
                noi / evp, "higher is better", "goal ratio >= 0.95");
    bench::Rand(bench::F("package check, %.0f MiB, against the openssl command", mib),
                bench::F("%.0f MiB/s", noi), bench::F("openssl dgst %.0f MiB/s", dgst), noi / dgst,
                "higher is better", "information");
  }
  std::printf("peak RSS before: %ld KiB, after: %ld KiB (growth %ld KiB, file %lld KiB)\n",
              rssInainte, rssDupa, rssDupa - rssInainte, static_cast<long long>(kMarime >> 10));
  return 0;
}
