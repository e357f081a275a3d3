// The table's measurements that need more than a timing loop: downloads, cycles, the checks of
// packages, start-up.
//   bench_masuri descarcare|ciclu|verificari|pornire [--mic] [--wine <wine> <bench_unealta.exe>
//                                          <vidovurodore.exe> <bench_nimic.exe>]
// Each prints its rows as "rand|..." lines (bench::Rand); --mic runs it once on a tiny input.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/masuri_posix.h"

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  bench::Optiuni o;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--mic") {
      o.mic = true;
    } else if (a[i] == "--wine" && i + 4 < a.size()) {
      o.wine = a[i + 1];
      o.unealtaWindows = a[i + 2];
      o.vidovurodoreWindows = a[i + 3];
      o.nimicWindows = a[i + 4];
      i += 4;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a[i].c_str());
      return 2;
    }
  }
  try {
    if (!a.empty() && a[0] == "descarcare") {
      bench::Descarcare(o);
    } else if (!a.empty() && a[0] == "ciclu") {
      bench::Ciclu(o);
    } else if (!a.empty() && a[0] == "verificari") {
      bench::Verificari(o);
    } else if (!a.empty() && a[0] == "pornire") {
      bench::Pornire(o);
    } else {
      std::fprintf(
          stderr, "usage: bench_masuri descarcare|ciclu|verificari|pornire [--mic] [--wine ...]\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_masuri: %s\n", e.what());
    return 1;
  }
  return 0;
}
