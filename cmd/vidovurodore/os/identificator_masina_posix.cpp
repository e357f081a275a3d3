// The machine's identifier: /etc/machine-id.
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

}  // namespace vidovurodore
