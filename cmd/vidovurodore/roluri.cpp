// The guard and window roles until their hosts are built: they say so instead of pretending.
#include "cmd/vidovurodore/roluri.h"

#include "platforma/jurnal.h"

namespace vidovurodore {

void ruleazaFereastra(const std::string&) {
  platforma::Jurnal("[actualizare] fereastra de progres nu e încă construită");
}

}  // namespace vidovurodore
