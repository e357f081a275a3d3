// The service's memory of checked packages.
#include "actualizare/memorie_verificari.h"

#include <utility>

namespace actualizare {

using platforma::IdentitateaFisierului;
using platforma::IdentitateFisier;

MemorieVerificari::MemorieVerificari(std::function<bool(const std::string&)> poateRetine,
                                     VerificarePachet verificaPachet)
    : poateRetine_(std::move(poateRetine)), verificaPachet_(std::move(verificaPachet)) {}

// --- Security-critical: a verdict is given without reading the file only for the very file that
// passed, unchanged since, against the very entry it passed against. ---
MemorieVerificari::Verdict* MemorieVerificari::valabil(const std::string& cale, const Pachet& p,
                                                       const Poate<IdentitateFisier>& acum) {
  const auto it = verdicte_.find(cale);
  if (it == verdicte_.end() || !acum || it->second.id != *acum || it->second.octeti != p.Octeti ||
      it->second.sha256 != p.SHA256) {
    return nullptr;
  }
  return &it->second;
}

Poate<void> MemorieVerificari::VerificaPachet(const std::string& cale, const Pachet& p) {
  if (!poateRetine_(cale)) {
    verdicte_.clear();
    return verificaPachet_(cale, p);
  }
  const auto inainte = IdentitateaFisierului(cale);
  if (valabil(cale, p, inainte) != nullptr) return {};
  verdicte_.erase(cale);
  auto r = verificaPachet_(cale, p);
  if (!r) return r;
  // A file changed while it was read is checked again next time.
  const auto dupa = IdentitateaFisierului(cale);
  if (inainte && dupa && *inainte == *dupa) {
    verdicte_[cale] = Verdict{.id = *dupa, .octeti = p.Octeti, .sha256 = p.SHA256};
  }
  return r;
}

Poate<void> MemorieVerificari::VerificaSemnatura(
    const std::string& cale, const Pachet& p,
    const std::function<Poate<void>(const std::string&)>& verifica) {
  if (!poateRetine_(cale)) {
    verdicte_.clear();
    return verifica(cale);
  }
  const auto inainte = IdentitateaFisierului(cale);
  Verdict* v = valabil(cale, p, inainte);
  if (v != nullptr && v->semnatura) return {};
  auto r = verifica(cale);
  if (!r) {
    verdicte_.erase(cale);
    return r;
  }
  const auto dupa = IdentitateaFisierului(cale);
  if (v != nullptr && dupa && *dupa == v->id) v->semnatura = true;
  return r;
}
// --- End of the security-critical stretch. ---

void MemorieVerificari::Uita(const std::string& cale) {
  verdicte_.erase(cale);
}

}  // namespace actualizare
