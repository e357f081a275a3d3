// The places the guard checks before it changes anything.
#include "cmd/vidovurodore/mediu/locurile_garzii.h"

#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore {

using platforma::Eroare;
using platforma::Esec;
using platforma::Poate;

// --- Security-critical: the guard runs installers and the agent's version query as the system
// account. ---
Poate<void> locurileGarzii(const std::string& exe, const std::string& cale,
                           const std::string& caleVeche, const std::string& folderProgram) {
  const std::string folder = platforma::DirectorulLui(exe);
  if (auto r = VerificaFisierul(exe); !r) {
    return Esec(Eroare::Inveleste("garda nu rulează din folderul ei: ", r.error()));
  }
  const std::string nume = platforma::NumeFisier(exe);
  const auto straine = StraineIn(folder, {nume, platforma::CaleTemporara(nume), "fereastra"});
  if (!straine.empty()) {
    return Esec("garda nu rulează din " + folder + ", care ține și " +
                platforma::TextLista(straine, [](const std::string& s) { return s; }) +
                ": acolo nu are ce căuta decât copia ei");
  }
  for (const std::string* pachet : {&cale, &caleVeche}) {
    if (pachet->empty()) continue;
    if (auto r = VerificaFisierul(*pachet); !r) {
      return Esec(Eroare::Inveleste(pachet == &cale ? "garda nu rulează instalatorul: "
                                                    : "garda nu rulează instalatorul vechi: ",
                                    r.error()));
    }
  }
  const std::string agent = platforma::Alatura(folderProgram, kNumeAgent);
  Poate<void> r;
  if (platforma::Exista(agent)) {
    r = VerificaFisierul(agent);
  } else if (platforma::Exista(folderProgram)) {
    r = VerificaFolderul(folderProgram);
  }
  if (!r) return Esec(Eroare::Inveleste("garda nu rulează agentul: ", r.error()));
  return {};
}
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
