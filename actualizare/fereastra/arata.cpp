// "fereastra <tinta>": the host with the real window and the default state file.
#include "actualizare/fereastra/gazda.h"
#include "actualizare/inregistrari.h"

namespace actualizare::fereastra {

void Arata(const std::string& tinta) {
  ArataCu(tinta, CaleStareImplicita(), wingui::ArataActualizarea);
}

}  // namespace actualizare::fereastra
