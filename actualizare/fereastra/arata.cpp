// "fereastra <tinta>": the host with the real window and the windows' copy of the default state
// file (the state file itself is the service's alone).
#include "actualizare/fereastra/gazda.h"
#include "actualizare/inregistrari.h"

namespace actualizare::fereastra {

void Arata(const std::string& tinta) {
  ArataCu(tinta, CaleVedereImplicita(), wingui::ArataActualizarea);
}

}  // namespace actualizare::fereastra
