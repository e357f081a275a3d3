// What the benchmarks share: random interleaving of repetitions, and the medians kept for the
// ratio each benchmark prints at its end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's median time per iteration, in seconds.
class Raportor : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a saved log stays plain text.
  Raportor() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> secunde;
  std::map<std::string, double> secundeCpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // A single repetition has no aggregates: its one run stands for the median.
      const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool singura = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!r.error_occurred && (mediana || singura)) {
        const double unitate = benchmark::GetTimeUnitMultiplier(r.time_unit);
        secunde[r.run_name.function_name] = r.GetAdjustedRealTime() / unitate;
        secundeCpu[r.run_name.function_name] = r.GetAdjustedCPUTime() / unitate;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Repetitions interleaved at random unless the command line says otherwise, so a change in
// the machine's load touches every contender alike.
inline void Initializeaza(int argc, char** argv) {
  std::string alternare = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, alternare.data());
  args.push_back(nullptr);
  int n = argc + 1;
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) std::exit(1);
}

}  // namespace bench
