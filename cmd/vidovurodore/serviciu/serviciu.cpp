// The service host's stop sequence, the same on every platform.
#include "cmd/vidovurodore/serviciu/serviciu.h"

#include "platforma/jurnal.h"

namespace vidovurodore {

void opresteBucla(SemnalOprire& stop, SemnalOprire& gata, std::chrono::milliseconds rabdare) {
  stop.ridica();
  if (!gata.asteaptaPana(std::chrono::steady_clock::now() + rabdare)) {
    platforma::Jurnal("[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum");
  }
  platforma::Jurnal("[vidovurodore] oprit");
}

}  // namespace vidovurodore
