// The service host's stop sequence, the same on every platform.
#include "cmd/vidovurodore/serviciu/serviciu.h"

#include <algorithm>

#include "platforma/jurnal.h"

namespace vidovurodore {

bool opresteBucla(SemnalOprire& stop, std::chrono::milliseconds rabdare, const CeasBucla& acum,
                  const PauzaBucla& asteaptaGata, const std::function<void()>& progres) {
  stop.ridica();
  const auto start = acum();
  const auto termen = start + rabdare;
  bool terminata = false;
  for (auto pas = start + std::chrono::seconds(1);; pas += std::chrono::seconds(1)) {
    const auto pana = std::min(pas, termen);
    if (asteaptaGata(pana)) {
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

bool opresteBucla(SemnalOprire& stop, SemnalOprire& gata, std::chrono::milliseconds rabdare,
                  const std::function<void()>& progres) {
  return opresteBucla(
      stop, rabdare, [] { return std::chrono::steady_clock::now(); },
      [&gata](MomentBucla pana) { return gata.asteaptaPana(pana); }, progres);
}

}  // namespace vidovurodore
