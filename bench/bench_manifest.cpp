// Benchmark: verifying a signed manifest of about 1 MiB against its two unavoidable parts,
// one bare Ed25519 check and one bare JSON parse of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "bench/raportor.h"
#include "bench/tabel.h"
#include "platforma/cripto.h"
#include "tests/suport/semnare.h"

namespace {

// About 1 MiB; 16 KiB for the run that only keeps the benchmark working.
std::size_t kTinta = 1 << 20;

nlohmann::json Pachet(const std::string& v, const char* fisier, int i) {
  platforma::Sha256 h;
  h.adauga(v);
  h.adauga(fisier);
  auto a = h.termina();
  return {{"cale", "rudad-evorizo/" + v + "/" + fisier},
          {"sha256", a ? platforma::Hex(*a) : std::string(64, '0')},
          {"octeti", 40'000'000 + i}};
}

std::string Versiune(int i) {
  return "2." + std::to_string(i / 100) + "." + std::to_string(i % 100);
}

// A valid manifest of `n` versions, written the way a publisher's tool would indent it.
std::string Manifest(int n) {
  nlohmann::json versiuni = nlohmann::json::object();
  for (int i = 0; i < n; ++i) {
    const std::string v = Versiune(i);
    versiuni[v] = {{"publicat_la", "2026-03-14T09:26:53+02:00"},
                   {"note", "Versiunea " + v + ": corecturi și îmbunătățiri de stabilitate."},
                   {"windows", Pachet(v, "setup.exe", i)},
                   {"mac", Pachet(v, "setup.pkg", i)}};
  }
  const nlohmann::json m = {
      {"schema", 1},
      {"seq", 4242},
      {"emis_la", "2026-12-01T10:00:00.5+02:00"},
      {"canale", {{"toti", Versiune(n - 2)}, {"proba", Versiune(n - 1)}}},
      {"minim", Versiune(0)},
      {"retrase", {Versiune(3), Versiune(n / 2)}},
      {"versiuni", versiuni},
  };
  return m.dump(2);
}

// As many versions as fit in kTinta bytes.
std::string ManifestDeUnMiB() {
  const double peVersiune = static_cast<double>(Manifest(200).size()) / 200;
  int n = static_cast<int>(kTinta / peVersiune);
  std::string m = Manifest(n);
  while (m.size() > kTinta) m = Manifest(n -= 10);
  return m;
}

void MasoaraManifest(benchmark::State& st, const std::string& octeti,
                     const std::string& semnaturaB64,
                     const std::vector<actualizare::CheiePublica>& chei) {
  for (auto _ : st) {
    auto m = actualizare::VerificaManifest(octeti, semnaturaB64, chei);
    if (!m) {
      st.SkipWithError(m.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(m);
  }
}

void MasoaraEd25519(benchmark::State& st, const std::string& octeti,
                    const suport::PerecheEd25519& p, const std::array<std::uint8_t, 64>& s) {
  for (auto _ : st) {
    if (!platforma::VerificaEd25519(p.publica, octeti, s)) {
      st.SkipWithError("the signature does not verify");
      break;
    }
  }
}

void MasoaraParse(benchmark::State& st, const std::string& octeti) {
  for (auto _ : st) {
    auto j = nlohmann::json::parse(octeti);
    benchmark::DoNotOptimize(j);
  }
}

using bench::Initializeaza;
using bench::Raportor;

}  // namespace

int main(int argc, char** argv) {
  const bool mic = bench::ScoateMic(argc, argv);
  if (mic) kTinta = 16 << 10;
  const int repetitii = mic ? 1 : 9;
  const double timpMinim = mic ? 0.001 : 0.2;
  Initializeaza(argc, argv);
  const std::string octeti = ManifestDeUnMiB();
  const auto pereche = suport::GenereazaPereche();
  const auto semnatura = suport::Semneaza(pereche, octeti);
  const std::string semnaturaB64 = suport::Base64(semnatura);
  const std::vector<actualizare::CheiePublica> chei = {pereche.publica};
  std::printf("manifest: %zu bytes\n", octeti.size());

  benchmark::RegisterBenchmark("VerificaManifest",
                               [&](auto& st) { MasoaraManifest(st, octeti, semnaturaB64, chei); })
      ->UseRealTime()
      ->MinTime(timpMinim)
      ->Repetitions(repetitii)
      ->ReportAggregatesOnly()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("VerificaEd25519",
                               [&](auto& st) { MasoaraEd25519(st, octeti, pereche, semnatura); })
      ->UseRealTime()
      ->MinTime(timpMinim / 2)
      ->Repetitions(repetitii)
      ->ReportAggregatesOnly()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("json_parse", [&](auto& st) { MasoaraParse(st, octeti); })
      ->UseRealTime()
      ->MinTime(timpMinim)
      ->Repetitions(repetitii)
      ->ReportAggregatesOnly()
      ->Unit(benchmark::kMillisecond);

  Raportor raportor;
  benchmark::RunSpecifiedBenchmarks(&raportor);
  benchmark::Shutdown();

  const auto& s = raportor.secunde;
  if (!s.contains("VerificaManifest") || !s.contains("VerificaEd25519") ||
      !s.contains("json_parse")) {
    std::fprintf(stderr, "a contender has no result\n");
    return 1;
  }
  {
    const double parti = s.at("VerificaEd25519") + s.at("json_parse");
    std::printf("VerificaManifest: %.2f ms; bare Ed25519 %.2f ms + bare parse %.2f ms = %.2f ms\n",
                s.at("VerificaManifest") * 1e3, s.at("VerificaEd25519") * 1e3,
                s.at("json_parse") * 1e3, parti * 1e3);
    std::printf("time ratio VerificaManifest/(Ed25519 + parse): %.3f (goal <= 1.3)\n",
                s.at("VerificaManifest") / parti);
    bench::Rand(
        bench::F("manifest check, %.0f KiB manifest", static_cast<double>(octeti.size()) / 1024),
        bench::F("%.2f ms", s.at("VerificaManifest") * 1e3),
        bench::F("bare Ed25519 + bare parse %.2f ms", parti * 1e3),
        s.at("VerificaManifest") / parti, "lower is better", "goal ratio <= 1.3");
    // CPU time is steadier than wall time when other work shares the machine.
    const auto& c = raportor.secundeCpu;
    std::printf("CPU time ratio: %.3f\n",
                c.at("VerificaManifest") / (c.at("VerificaEd25519") + c.at("json_parse")));
  }
  return 0;
}
