// Whole-file replacement through a flushed side file and a rename.
#include "platforma/fisier_atomic.h"

#include <vector>

#include "platforma/fisier_scriere.h"

namespace platforma {

namespace {

// Flushes and closes `f`, moves its file over `cale` and makes the rename itself durable.
Poate<void> Incheie(FisierScriere& f, const std::string& cale) {
  if (auto r = f.inchideSincron(); !r) return r;
  if (auto r = Inlocuieste(f.cale(), cale); !r) return r;
  return detaliu::SincronizeazaDirector(DirectorulLui(cale));
}

// Runs `scrie` against a fresh side file of `cale`; the side file never outlives a failure.
template <class F>
Poate<void> PrinTemporar(const std::string& cale, fs::perms mod, F scrie) {
  const std::string temporar = CaleTemporara(cale);
  Poate<void> r = [&]() -> Poate<void> {
    auto f = FisierScriere::Creeaza(temporar, mod);
    if (!f) return Esec(f.error());
    if (auto s = scrie(*f); !s) return s;
    return Incheie(*f, cale);
  }();
  if (!r) StergeFisier(temporar);
  return r;
}

}  // namespace

std::string CaleTemporara(const std::string& cale) {
  return cale + ".nou";
}

Poate<void> ScrieAtomic(const std::string& cale, std::string_view continut, fs::perms mod) {
  return PrinTemporar(cale, mod, [&](FisierScriere& f) { return f.scrie(continut); });
}

Poate<void> CopiazaAtomic(const std::string& din, const std::string& in, fs::perms mod) {
  auto sursa = FisierCitire::Deschide(din);
  if (!sursa) return Esec(sursa.error());
  return PrinTemporar(in, mod, [&](FisierScriere& f) -> Poate<void> {
    std::vector<char> bloc(1 << 20);
    for (;;) {
      auto n = sursa->citeste(bloc);
      if (!n) return Esec(n.error());
      if (*n == 0) return {};
      if (auto r = f.scrie(std::string_view(bloc.data(), *n)); !r) return r;
    }
  });
}

}  // namespace platforma
