// The window role: the session host with the platform's window.
#include "cmd/vidovurodore/roluri.h"

#include "actualizare/fereastra/gazda.h"

namespace vidovurodore {

void ruleazaFereastra(const std::string& tinta) {
  actualizare::fereastra::Arata(tinta);
}

}  // namespace vidovurodore
