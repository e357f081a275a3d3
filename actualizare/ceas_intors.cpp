// Stored instants later than the clock.
#include "actualizare/ceas_intors.h"

#include <chrono>

namespace actualizare {

using namespace std::chrono_literals;

bool NuCredeViitorul(Stare& s, const Timp& acum) {
  const Timp limita = acum.plus(kAbatereCeas);
  bool schimbat = false;
  const auto laAcum = [&](Timp& t, const Timp& cu) {
    if (!limita.inainte(t)) return;
    t = cu;
    schimbat = true;
  };
  laAcum(s.ManifestLa, Timp());
  laAcum(s.La, acum);
  laAcum(s.AsteaptaDeLa, acum);
  for (auto* d : {&s.EsecLa, &s.BlocatLa}) {
    for (auto& [v, t] : *d) laAcum(t, acum);
  }
  // A spread lies ahead by nature, but never further than the longest one.
  if (acum.plus(4h + kAbatereCeas).inainte(s.ImprastierePanaLa)) {
    s.ImprastierePanaLa = acum.plus(4h);
    schimbat = true;
  }
  return schimbat;
}

}  // namespace actualizare
