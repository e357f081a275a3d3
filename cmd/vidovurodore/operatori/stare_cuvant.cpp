// The word "stare": the state file, or the windows' copy of it, judged for a person.
#include "cmd/vidovurodore/operatori/stare_cuvant.h"

#include "actualizare/inregistrari.h"
#include "actualizare/raport.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

int stareCuvant(const std::string& dir, const std::vector<std::string>& argumente,
                std::ostream& out, std::ostream& err) {
  const bool json = argumente.size() == 1 && argumente[0] == "--json";
  if (!argumente.empty() && !json) {
    err << "utilizare: vidovurodore stare [--json]\n";
    return 2;
  }
  const std::string cale = platforma::Alatura(dir, "stare.json");
  actualizare::Situatie sit{.sursa = cale,
                            .serviciuInregistrat = serviciulEInregistrat(dir),
                            .serviciuRuleaza = serviciulRuleaza(dir)};
  auto s = actualizare::CitesteStarea(cale);
  if (!s && s.error().este(platforma::Fel::Permisiune)) {
    // A standard user may not read the data folder; the windows' copy is there for every user.
    sit.sursa = actualizare::CaleVederii(cale);
    sit.dinCopie = true;
    s = actualizare::CitesteStarea(sit.sursa);
  }
  if (!s) sit.eroareStare = s.error();
  const actualizare::Stare stare = s.value_or(actualizare::Stare{});
  const platforma::Timp acum = platforma::Timp::Acum();
  out << (json ? actualizare::JsonRaport(stare, sit, acum)
               : actualizare::TextRaport(stare, sit, acum));
  return actualizare::CodDeIesire(actualizare::Judeca(stare, sit, acum).verdict);
}

}  // namespace vidovurodore
