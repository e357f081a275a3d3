// The service at rest: steady cycles in this process with the real environment (a fake agent and
// nginx on loopback), the service's loop in a process of its own for its memory and its writes,
// and the real service's idle loop. Waiting cycles are the checks' measurement
// (masuri_verificari_posix.cpp).
#include <openssl/x509.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "actualizare/ciclu.h"
#include "actualizare/stare.h"
#include "bench/cicluri_bench_posix.h"
#include "bench/masuri_posix.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"
#include "platforma/fisiere.h"
#include "platforma/timp.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/publicare.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Citeste(const std::string& cale) {
  std::ifstream f(cale, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

struct Scrieri {
  double octeti = 0;        // written to files in the data folder
  double octetiStare = 0;   // of them, to the state file's side file
  double sincronizari = 0;  // fsync and fdatasync of files and folders there
};

// What a `strace -y` log says was written below `dir`.
Scrieri ScrierileDin(const std::string& jurnal, const std::string& dir) {
  static const std::regex kScriere(
      R"(^(?:\d+\s+)?(write|pwrite64|writev|pwritev|pwritev2)\(\d+<([^>]*)>.*\)\s+=\s+(\d+))");
  static const std::regex kSincron(R"(^(?:\d+\s+)?(fsync|fdatasync)\(\d+<([^>]*)>\)\s+=\s+0)");
  Scrieri s;
  std::ifstream f(jurnal);
  std::string linie;
  std::smatch m;
  while (std::getline(f, linie)) {
    if (std::regex_search(linie, m, kScriere) && m[2].str().starts_with(dir)) {
      s.octeti += std::stod(m[3].str());
      if (m[2].str().ends_with("/stare.json.nou")) s.octetiStare += std::stod(m[3].str());
    } else if (std::regex_search(linie, m, kSincron) && m[2].str().starts_with(dir)) {
      s.sincronizari += 1;
    }
  }
  return s;
}

// CPU nanoseconds and voluntary context switches of every thread of `pid` so far.
std::pair<double, double> CpuSiTreziri(int pid) {
  double ns = 0, treziri = 0;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream sched(Citeste(t.path() / "schedstat"));
    double x = 0;
    sched >> x;
    ns += x;
    std::istringstream stare(Citeste(t.path() / "status"));
    for (std::string l; std::getline(stare, l);) {
      if (l.starts_with("voluntary_ctxt_switches:")) treziri += std::stod(l.substr(24));
    }
  }
  return {ns, treziri};
}

double CampKib(int pid, const std::string& cheie) {
  std::istringstream stare(Citeste("/proc/" + std::to_string(pid) + "/status"));
  for (std::string l; std::getline(stare, l);) {
    if (l.starts_with(cheie + ":")) return std::stod(l.substr(cheie.size() + 1));
  }
  return -1;
}

}  // namespace

void Ciclu(const Optiuni& o) {
  suport::DirectorTemporar lucru;
  // Both packages as real signed installers, trusted through the system's store plus the test
  // authority; a steady cycle finds no target, so their size does not matter here.
  const std::int64_t marime = std::int64_t{1} << 20;
  suport::AutoritateTest ca(lucru.sub("ca"), "Autoritate de test bench");
  const suport::Semnatar editor = ca.Emite({e2e::kEditor, e2e::kEditor});
  const std::string autoritati = lucru.sub("autoritati.pem");
  {
    std::ofstream f(autoritati, std::ios::binary);
    f << Citeste(X509_get_default_cert_file()) << "\n" << Citeste(ca.certificat());
  }
  // Steady: the agent runs the channel's version, idle; nothing to do.
  ScenaCicluri scena(lucru, marime, editor);
  scena.dep.semnatura = [autoritati](const std::string& cale) {
    return vidovurodore::verificaSemnaturaCuAutoritati(cale, autoritati);
  };
  const std::string& dir = scena.dir;
  const std::string& baza = scena.baza;
  ScrieStareaCuManifest(dir, "2.0.15");
  const int cicluri = o.mic ? 2 : 60;
  const double cpuStabil = CpuPeCiclu(dir, baza, scena.dep, o.mic ? 1 : 3, cicluri);
  if (const auto s = StareaDin(dir); !s.Faza.empty() || !s.Tinta.empty()) {
    throw std::runtime_error("the steady cycle found work: " + s.Motiv);
  }

  // The service's loop in a process of its own: memory after its cycles, then under strace
  // what it writes into the data folder.
  const std::string unealta = BENCH_UNEALTA;
  const std::string perioada = o.mic ? "100" : "500";
  const int cicluriServiciu = o.mic ? 2 : 10;
  const std::vector<std::string> serviciu = {unealta,  "serviciu",
                                             dir,      scena.dep.adresaAgentului,
                                             perioada, std::to_string(cicluriServiciu)};
  const Rulare geaman = Ruleaza(serviciu);
  if (geaman.cod != 0) throw std::runtime_error("the service's loop failed");
  const std::string strace = CautaProgram("strace");
  std::optional<Scrieri> scrieri;
  if (!strace.empty()) {
    const std::string jurnal = lucru.sub("strace.txt");
    std::vector<std::string> argv = {
        strace, "-f",   "-qq", "-y",
        "-o",   jurnal, "-e",  "trace=write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync"};
    argv.insert(argv.end(), serviciu.begin(), serviciu.end());
    if (Ruleaza(argv).cod != 0) throw std::runtime_error("strace of the service's loop failed");
    scrieri = ScrierileDin(jurnal, dir);
  }

  // The real service between cycles: its first cycle, then a quiet stretch.
  e2e::OptiuniProces op;
  op.exe = BENCH_VIDOVURODORE;
  op.iesire = lucru.sub("serviciu.out");
  op.erori = op.iesire;
  const platforma::Timp scris = StareaDin(dir).La;
  auto real = e2e::Proces::Porneste(op);
  if (!real) throw std::runtime_error(real.error().text());
  if (!e2e::AsteaptaPanaCand([&] { return StareaDin(dir).La != scris; }, 30s)) {
    throw std::runtime_error("the service ran no cycle");
  }
  std::this_thread::sleep_for(500ms);
  const auto [ns0, treziri0] = CpuSiTreziri(real->pid());
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(o.mic ? 500ms : 5s);
  const auto [ns1, treziri1] = CpuSiTreziri(real->pid());
  const double fereastra =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double rssReal = CampKib(real->pid(), "VmRSS"), anonReal = CampKib(real->pid(), "RssAnon");
  real->cereOprirea();
  (void)real->asteapta(30s);
  const double cpuRepausPeOra = (ns1 - ns0) / 1e9 / fereastra * 3600;
  const double treziriPeOra = (treziri1 - treziri0) / fereastra * 3600;

  Rand(F("steady cycle in process (stored manifest, agent idle), CPU per cycle (median of %d)",
         cicluri),
       F("%.2f ms", cpuStabil * 1e3), "", std::nullopt, "lower is better", "goal < 5 ms");
  Rand("service CPU per hour of steady cycles (60 cycles + the idle loop between them)",
       F("%.2f s", cpuStabil * 60 + cpuRepausPeOra),
       F("idle loop %.3f s, %.0f wake-ups", cpuRepausPeOra, treziriPeOra), std::nullopt,
       "lower is better", "information");
  Rand(F("idle service memory after %d cycles (the service's loop, own process)", cicluriServiciu),
       F("anon %.1f MiB", Valoare(geaman.iesire, "anon_kib") / 1024),
       F("resident %.1f MiB", Valoare(geaman.iesire, "rss_kib") / 1024), std::nullopt,
       "lower is better", "goal anon < 10 MiB");
  Rand("the real service after its first cycle", F("anon %.1f MiB", anonReal / 1024),
       F("resident %.1f MiB", rssReal / 1024), std::nullopt, "lower is better", "information");
  const double peOra = 60.0 / cicluriServiciu;
  if (scrieri) {
    Rand("bytes written to the data folder per hour of steady cycles",
         F("%.0f KiB, %.0f fsync", scrieri->octeti * peOra / 1024, scrieri->sincronizari * peOra),
         F("state file %.0f KiB", scrieri->octetiStare * peOra / 1024),
         scrieri->octetiStare > 0 ? std::optional(scrieri->octeti / scrieri->octetiStare)
                                  : std::nullopt,
         "lower is better", "information");
  }
  Rand("pages the service dirtied per hour of steady cycles (kernel count)",
       F("%.0f KiB", Valoare(geaman.iesire, "disc_octeti") * peOra / 1024), "", std::nullopt,
       "lower is better", "information");
}

}  // namespace bench
