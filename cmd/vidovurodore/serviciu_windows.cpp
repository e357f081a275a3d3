// Service host on Windows: not built yet; the words report it instead of pretending.
#include "cmd/vidovurodore/serviciu.h"

namespace vidovurodore {

platforma::Poate<void> ruleazaServiciul(const std::string&) {
  return platforma::Esec("modul serviciu nu e încă construit pentru Windows");
}

platforma::Poate<void> instaleazaServiciul(const std::vector<std::string>& cuvinte) {
  const std::string cuvant = cuvinte.empty() ? "" : cuvinte.front();
  if (cuvant != "instaleaza" && cuvant != "opreste" && cuvant != "sterge") {
    return platforma::Esec("comandă necunoscută: " + cuvant);
  }
  return platforma::Esec("administrarea serviciului nu e încă construită pentru Windows");
}

bool serviciulRuleaza(const std::string&) { return false; }

}  // namespace vidovurodore
