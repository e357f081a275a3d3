// Which stop events a stop request sets, in which order, and when it counts as sent.
#include "actualizare/primitive.h"

#include <algorithm>
#include <optional>

namespace actualizare {

std::string EvenimentOprireSesiune(const std::string& sesiune) {
  return std::string(kEvenimentOprireGlobal) + "-" + sesiune;
}

std::vector<std::string> EvenimenteDeSemnalat(const std::vector<std::string>& sesiuni) {
  std::vector<std::string> vazute;
  std::vector<std::string> nume;
  for (const auto& s : sesiuni) {
    if (s.empty() || std::ranges::find(vazute, s) != vazute.end()) continue;
    vazute.push_back(s);
    nume.push_back(EvenimentOprireSesiune(s));
  }
  // Session 0 has no event of its own; the global one reaches every copy.
  nume.push_back(kEvenimentOprireGlobal);
  return nume;
}

Poate<void> SemnaleazaOprirea(const std::vector<std::string>& sesiuni,
                              const std::function<Poate<void>(const std::string&)>& semnaleaza) {
  int plecate = 0;
  // The joined text; the last failure stays reachable as the inner error.
  std::string inainte;
  std::optional<Eroare> ultima;
  for (const auto& nume : EvenimenteDeSemnalat(sesiuni)) {
    const Poate<void> r = semnaleaza(nume);
    if (r) {
      ++plecate;
      continue;
    }
    if (ultima) inainte += ultima->text() + "\n";
    inainte += nume + ": ";
    ultima = r.error();
  }
  if (plecate > 0 || !ultima) return {};
  return platforma::Esec(Eroare::Inveleste(inainte, *ultima));
}

}  // namespace actualizare
