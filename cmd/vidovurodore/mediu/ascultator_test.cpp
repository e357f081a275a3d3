// The fake agent on a port of its own choosing, read back from what it prints.
#include "cmd/vidovurodore/mediu/ascultator_test.h"

#include <chrono>
#include <thread>

#include "platforma/fisiere.h"

namespace vidovurodore::test {

AscultatorPornit PornesteAgentulFals(const std::string& exe) {
  const std::string iesire = exe + ".iesire";
  AscultatorPornit a{PornesteCuIesirea(exe, iesire), 0};
  if (!a.proces) return a;
  const std::string semn = "servesc pe 127.0.0.1:";
  const auto pana = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < pana) {
    const std::string text = platforma::CitesteFisier(iesire).value_or("");
    if (const auto la = text.find(semn); la != std::string::npos) {
      for (std::size_t i = la + semn.size(); i < text.size() && text[i] >= '0' && text[i] <= '9';
           ++i) {
        a.port = a.port * 10 + (text[i] - '0');
      }
      return a;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return a;
}

}  // namespace vidovurodore::test
