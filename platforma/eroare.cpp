// Error values.
#include "platforma/eroare.h"

namespace platforma {

Eroare Eroare::Inveleste(std::string_view inainte, Eroare interior, std::string_view dupa) {
  std::string text;
  text.reserve(inainte.size() + interior.text().size() + dupa.size());
  text.append(inainte).append(interior.text()).append(dupa);
  Eroare e(std::move(text), interior.fel());
  e.detaliu_ = interior.detaliu_;
  e.interior_ = std::make_shared<const Eroare>(std::move(interior));
  return e;
}

Eroare Eroare::DeFelul(Fel fel, Eroare interior) {
  Eroare e = Inveleste("", std::move(interior));
  e.fel_ = fel;
  return e;
}

const Eroare* Eroare::gaseste(Fel f) const {
  for (const Eroare* e = this; e != nullptr; e = e->interior()) {
    if (e->fel_ == f) return e;
  }
  return nullptr;
}

bool Eroare::este(Fel f) const {
  return gaseste(f) != nullptr;
}

std::string TextEroare(const Poate<void>& r) {
  return r ? "<nil>" : r.error().text();
}

}  // namespace platforma
