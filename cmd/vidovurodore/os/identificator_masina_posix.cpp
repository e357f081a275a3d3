// The machine's identifier: /etc/machine-id.
#include <unistd.h>

#include <array>

#include "cmd/vidovurodore/os/identificator_masina.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore {

std::string IdentificatorMasina() {
  auto t = platforma::CitesteFisier("/etc/machine-id");
  if (!t) return "";
  const auto linie = t->substr(0, t->find('\n'));
  return std::string(platforma::Curata(linie));
}

std::string NumeCalculator() {
  std::array<char, 256> nume{};
  if (::gethostname(nume.data(), nume.size() - 1) != 0) return "";
  return std::string(nume.data());
}

}  // namespace vidovurodore
