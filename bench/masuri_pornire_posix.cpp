// Start-up: "vidovurodore --versiune" against a program that does nothing, run alternately.
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/masuri_posix.h"

namespace bench {

namespace {

struct Doua {
  double noi = 0;
  double ref = 0;
};

// The median wall time in seconds of `runde` runs of each, alternating so that a change in
// the machine's load touches both alike.
Doua Mediane(const std::vector<std::string>& noi, const std::vector<std::string>& ref, int runde) {
  std::vector<double> a, b;
  for (int i = 0; i < runde; ++i) {
    const Rulare x = Ruleaza(noi);
    const Rulare y = Ruleaza(ref);
    if (x.cod != 0 || y.cod != 0) throw std::runtime_error("start-up run failed: " + noi[0]);
    a.push_back(x.secunde);
    b.push_back(y.secunde);
  }
  return {Mediana(a), Mediana(b)};
}

}  // namespace

void Pornire(const Optiuni& o) {
  const int runde = o.mic ? 2 : 50;
  const Doua linux = Mediane({BENCH_VIDOVURODORE, "--versiune"}, {"/bin/true"}, runde);
  Rand(F("start-up: vidovurodore --versiune, Linux build (median of %d)", runde),
       F("%.2f ms", linux.noi * 1e3), F("/bin/true %.2f ms", linux.ref * 1e3),
       linux.noi / linux.ref, "lower is better", "goal < 5 ms");
  if (o.wine.empty()) return;
  const int rundeWine = o.mic ? 1 : 50;
  const Doua wine =
      Mediane({o.wine, o.vidovurodoreWindows, "--versiune"}, {o.wine, o.nimicWindows}, rundeWine);
  Rand(F("start-up: vidovurodore.exe --versiune, Windows build under Wine (median of %d)",
         rundeWine),
       F("%.0f ms", wine.noi * 1e3), F("empty .exe under Wine %.0f ms", wine.ref * 1e3),
       wine.noi / wine.ref, "lower is better", "information");
}

}  // namespace bench
