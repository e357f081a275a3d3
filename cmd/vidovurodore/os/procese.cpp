// Windows command-line quoting, kept portable so it is tested in both builds.
#include "cmd/vidovurodore/os/procese.h"

namespace vidovurodore {

std::string CitatArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string r = "\"";
  std::size_t barieInversa = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++barieInversa;
      continue;
    }
    // Backslashes count only before a quote: double them there, and escape the quote.
    if (c == '"') {
      r.append(barieInversa * 2 + 1, '\\');
    } else {
      r.append(barieInversa, '\\');
    }
    barieInversa = 0;
    r += c;
  }
  // Before the closing quote every backslash is doubled.
  r.append(barieInversa * 2, '\\');
  return r + "\"";
}

std::string LinieDeComanda(const std::string& exe, const std::vector<std::string>& argumente) {
  std::string linie = CitatArgument(exe);
  for (const auto& a : argumente) linie += " " + CitatArgument(a);
  return linie;
}

}  // namespace vidovurodore
