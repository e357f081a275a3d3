// What checking packages costs the service: the first check of two packages beside a bare SHA-256
// of them, the waiting cycles that follow beside a steady cycle (both in this process, with the
// real environment and the service's memory of checked packages), the publisher checks of each
// waiting cycle in the Windows build under Wine, and the peak memory of the Linux publisher check
// of a large package.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "actualizare/memorie_verificari.h"
#include "bench/cicluri_bench_posix.h"
#include "bench/masuri_posix.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/publicare.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace bench {

namespace fs = std::filesystem;

void Verificari(const Optiuni& o) {
  suport::DirectorTemporar lucru;
  // Real signed installers, so each full check costs what it costs in service, trusted through
  // the test authority alone: the service finds a chain's authorities by name in the system's
  // hashed folder, reading no more than those; the publisher checks are counted.
  const std::int64_t marime = o.mic ? std::int64_t{1} << 20 : std::int64_t{150} << 20;
  suport::AutoritateTest ca(lucru.sub("ca"), "Autoritate de test bench");
  const suport::Semnatar editor = ca.Emite({e2e::kEditor, e2e::kEditor});
  const std::string autoritati = ca.certificat();
  int verificariEditor = 0;
  // The reference: a steady cycle, the agent idle on the channel's version.
  ScenaCicluri scena(lucru, marime, editor);
  scena.dep.semnatura = [&](const std::string& cale) {
    ++verificariEditor;
    return vidovurodore::verificaSemnaturaCuAutoritati(cale, autoritati);
  };
  const std::string& dir = scena.dir;
  const std::string& baza = scena.baza;
  ScrieStareaCuManifest(dir, "2.0.15");
  const int cicluri = o.mic ? 2 : 30;
  const double cpuStabil = CpuPeCiclu(dir, baza, scena.dep, o.mic ? 1 : 3, cicluri);

  // Waiting: the agent busy on the installed version, both packages on disk.
  scena.agentLa("2.0.14", R"({"ocupat": 1})");
  std::vector<std::string> descarcate;
  for (const std::string v : {"2.0.14", "2.0.15"}) {
    const std::string cale = dir + "/descarcari/" + v + "/setup.exe";
    fs::create_directories(dir + "/descarcari/" + v);
    fs::create_hard_link(scena.server + "/" + v + "/windows", cale);
    descarcate.push_back(cale);
  }
  ScrieStareaCuManifest(dir, "2.0.14");
  // The first check: a memory that has seen nothing yet, as after the service's start or a
  // download: size, SHA-256 and the publisher check of each package, in full.
  std::vector<double> prime;
  for (int i = 0; i < (o.mic ? 1 : 3); ++i) {
    actualizare::MemorieVerificari goala([](const std::string&) { return true; });
    const double t0 = SecundeCpu();
    CicluCu(dir, baza, scena.dep, &goala);
    prime.push_back(SecundeCpu() - t0);
  }
  const double cpuPrima = Mediana(prime);
  const double cpuSha = CpuSha256(descarcate);
  // The cycles that follow, with the loop's one memory.
  actualizare::MemorieVerificari memorie([](const std::string&) { return true; });
  CicluCu(dir, baza, scena.dep, &memorie);
  verificariEditor = 0;
  const double cpuAsteptare = CpuPeCiclu(dir, baza, scena.dep, 0, cicluri, &memorie);
  const double editorPeCiclu = static_cast<double>(verificariEditor) / cicluri;
  if (const auto s = StareaDin(dir); s.Faza != "asteapta-liber") {
    throw std::runtime_error("the waiting cycle did not wait: " + s.Faza + " " + s.Motiv);
  }
  if (!scena.nginx->cereri().empty()) {
    throw std::runtime_error("a cycle asked the update server: " + scena.nginx->cereri().front());
  }

  // The Linux publisher check of one large package, in a process of its own, beside the same
  // process checking a small one.
  const std::string unealta = BENCH_UNEALTA;
  const std::string mare = Instalator(scena.pachete, "2.0.16", o.mic ? 4 << 20 : 256 << 20, editor);
  const std::string mic = Instalator(scena.pachete, "2.0.17", 64 << 10, editor);
  // (peak of the process, what the process held before the check), in MiB.
  const auto varf = [&](const std::string& pachet) {
    const Rulare r = Ruleaza({unealta, "semnatura", pachet, autoritati});
    if (r.cod != 0) throw std::runtime_error("the publisher check refused " + pachet);
    const auto inainte = r.iesire.substr(0, r.iesire.find("dupa:"));
    return std::pair{static_cast<double>(r.varfKib) / 1024, Valoare(inainte, "rss_kib") / 1024};
  };
  const auto [varfMare, inainteMare] = varf(mare);
  const auto [varfMic, inainteMic] = varf(mic);

  const double mib = static_cast<double>(marime) / (1 << 20);
  Rand(F("waiting cycle (agent busy, 2 x %.0f MiB already checked), CPU per cycle (median of %d)",
         mib, cicluri),
       F("%.2f ms, %.0f publisher checks", cpuAsteptare * 1e3, editorPeCiclu),
       F("steady cycle %.2f ms", cpuStabil * 1e3), cpuAsteptare / cpuStabil, "lower is better",
       "goal ratio <= 2");
  Rand(F("first check of 2 x %.0f MiB (size, SHA-256 and publisher each), CPU of the cycle", mib),
       F("%.0f ms", cpuPrima * 1e3), F("bare SHA-256 of both %.0f ms", cpuSha * 1e3),
       cpuPrima / cpuSha, "lower is better", "goal ratio <= 2.2");
  // The check's own peak: the process's peak over what it held before the check (its libraries,
  // mostly libcurl's, which a check does not use).
  Rand(F("peak memory of the Linux publisher check, %.0f MiB package (process peak %.1f MiB)",
         static_cast<double>(fs::file_size(mare)) / (1 << 20), varfMare),
       F("%.1f MiB", varfMare - inainteMare), F("64 KiB package %.1f MiB", varfMic - inainteMic),
       (varfMare - inainteMare) / (varfMic - inainteMic), "lower is better", "goal < 16 MiB");

  if (o.wine.empty()) return;
  // The Windows build's loop of waiting cycles under Wine, on the same folder through Z:, its
  // publisher checks counted around WinVerifyTrustEx.
  const Rulare w =
      Ruleaza({o.wine, o.unealtaWindows, "asteptare", "Z:" + dir, scena.dep.adresaAgentului,
               std::to_string(o.mic ? 2 : 10), e2e::CheiaPublicaDeTest(1), "Z:" + autoritati});
  if (w.cod != 0) throw std::runtime_error("the waiting cycles under Wine failed: " + w.iesire);
  Rand(
      "publisher checks (WinVerifyTrustEx) per waiting cycle after the first, Windows build under "
      "Wine",
      F("%.0f in %.0f cycles", Valoare(w.iesire, "apoi"), Valoare(w.iesire, "cicluri") - 1),
      F("first cycle %.0f", Valoare(w.iesire, "primul")), std::nullopt, "lower is better",
      "goal 0");
}

}  // namespace bench
