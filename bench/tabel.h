// One line of the benchmark table, as scripts/bench.sh collects it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace bench {

// printf into a string.
__attribute__((format(printf, 1, 2))) inline std::string F(const char* format, ...) {
  char buf[512];
  va_list a;
  va_start(a, format);
  std::vsnprintf(buf, sizeof buf, format, a);
  va_end(a);
  return buf;
}

// "rand|what|figure|reference|ratio=x|which way is better|goal": the ratio is the program's
// figure over the reference's, so it is better high for a throughput and low for a time.
inline void Rand(const std::string& ce, const std::string& cifra, const std::string& referinta,
                 std::optional<double> raport, const std::string& directie,
                 const std::string& tinta) {
  std::printf("rand|%s|%s|%s|%s|%s|%s\n", ce.c_str(), cifra.c_str(), referinta.c_str(),
              raport ? F("ratio=%.2f", *raport).c_str() : "", directie.c_str(), tinta.c_str());
  std::fflush(stdout);
}

// Takes "--mic" out of the command line: the run once on a tiny input that keeps a benchmark
// working in the test command.
inline bool ScoateMic(int& argc, char** argv) {
  bool mic = false;
  int j = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--mic") {
      mic = true;
    } else {
      argv[j++] = argv[i];
    }
  }
  argc = j;
  return mic;
}

}  // namespace bench
