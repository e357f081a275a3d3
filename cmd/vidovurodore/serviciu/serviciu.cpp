// The service host's stop sequence, the same on every platform.
#include "cmd/vidovurodore/serviciu/serviciu.h"

#include <algorithm>

#include "platforma/jurnal.h"

namespace vidovurodore {

bool opresteBucla(SemnalOprire& stop, SemnalOprire& gata, std::chrono::milliseconds rabdare,
                  const std::function<void()>& progres) {
  stop.ridica();
  const auto termen = std::chrono::steady_clock::now() + rabdare;
  bool terminata = false;
  for (auto pas = std::chrono::steady_clock::now() + std::chrono::seconds(1);;
       pas += std::chrono::seconds(1)) {
    const auto pana = std::min(pas, termen);
    if (gata.asteaptaPana(pana)) {
      terminata = true;
      break;
    }
    if (pana == termen) break;
    if (progres) progres();
  }
  if (!terminata) platforma::Jurnal("[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum");
  platforma::Jurnal("[vidovurodore] oprit");
  return terminata;
}

}  // namespace vidovurodore
