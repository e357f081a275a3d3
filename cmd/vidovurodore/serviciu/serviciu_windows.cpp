// Service mode and the service's administrative words on Windows, for the running program.
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"

#include <windows.h>

#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

platforma::Poate<void> ruleazaServiciul(const std::string& dir, const Dependinte& dep) {
  return ruleazaServiciulCu(
      serviciu{dir, [dep](const std::string& d, SemnalOprire& stop) { bucla(d, dep, stop); }});
}

platforma::Poate<void> instaleazaServiciul(const std::vector<std::string>& cuvinte) {
  // The executable's path alone, so that the service starts in service mode.
  auto r = instaleazaServiciulCu(cuvinte, []() -> platforma::Poate<std::string> {
    const platforma::Poate<std::string> cale = caleaExecutabilului();
    if (!cale) return std::unexpected(cale.error());
    // --- Security-critical: the service runs this file as the system account at every
    // start. Registered from a place that users may write (a download folder, say), it would
    // give them that account. ---
    if (auto r = VerificaFisierul(*cale); !r) {
      return platforma::Esec(platforma::Eroare::Inveleste(
          "serviciul nu se înregistrează dintr-un loc pe care îl pot schimba și alții: ",
          r.error()));
    }
    return CitatArgument(*cale);
  });
  if (!r) return r;
  // The event source goes and comes with the service.
  const std::string cuvant = cuvinte.empty() ? "" : cuvinte.front();
  if (cuvant == "sterge") return stergeSursaEvenimentelor();
  if (cuvant != "instaleaza") return r;
  const platforma::Poate<std::string> cale = caleaExecutabilului();
  if (!cale) return std::unexpected(cale.error());
  return inregistreazaSursaEvenimentelor(*cale);
}

}  // namespace vidovurodore
