// The idleness rule and the package check.
#include "actualizare/liber.h"

#include <chrono>
#include <vector>

#include "platforma/cripto.h"
#include "platforma/fisiere.h"

namespace actualizare {

using namespace std::chrono_literals;

std::pair<bool, std::string> Liber(const StareAgent& s, const Timp& acum,
                                   const Timp& asteaptaDeLa) {
  if (!s.Ruleaza) return {true, "agentul nu rulează"};
  if (s.Ocupat > 0) return {false, "o cerere e în curs"};
  if (s.FereastraDeschisa) return {false, "o fereastră de PIN sau de aprobare e deschisă"};
  if (acum.minus(asteaptaDeLa) >= 48h) {
    return {true, "48 de ore fără pauză: pleacă acum, nimic nu e în curs"};
  }
  // An unset last request lies two thousand years back: always quiet enough.
  if (acum.minus(s.UltimaCerereLa) >= 10min) return {true, "liniște de 10 minute"};
  return {false, "o cerere în ultimele 10 minute"};
}

Poate<void> VerificaPachet(const std::string& cale, const Pachet& p) {
  // --- Security-critical: the installer that will run as the system must be
  // byte for byte the one the signed manifest names. ---
  auto f = platforma::FisierCitire::Deschide(cale);
  if (!f) return platforma::Esec(f.error());
  platforma::Sha256 h;
  std::vector<char> bloc(1 << 20);
  std::int64_t total = 0;
  for (;;) {
    auto n = f->citeste(bloc);
    if (!n) return platforma::Esec(n.error());
    if (*n == 0) break;
    h.adauga(std::string_view(bloc.data(), *n));
    total += static_cast<std::int64_t>(*n);
  }
  auto amprenta = h.termina();
  if (!amprenta) return platforma::Esec(amprenta.error());
  if (total != p.Octeti) {
    return platforma::Esec("pachetul are " + std::to_string(total) + " octeți, manifestul spune " +
                           std::to_string(p.Octeti));
  }
  if (platforma::Hex(*amprenta) != p.SHA256) {
    return platforma::Esec("amprenta pachetului nu e cea din manifest");
  }
  return {};
}

}  // namespace actualizare
