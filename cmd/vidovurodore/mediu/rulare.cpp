// The cycle runner: the real environment, the wall clock and the catch-all.
#include "cmd/vidovurodore/mediu/rulare.h"

#include <exception>

#include "actualizare/ciclu.h"
#include "actualizare/inregistrari.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/timp.h"

namespace vidovurodore {

void ciclu(const std::string& dir, const Dependinte& dep, actualizare::MemorieVerificari* memorie,
           actualizare::RabdareServer* rabdare, actualizare::JurnalEvenimente* evenimente) {
  farCadere([&] {
    // Every cycle: what an administrator or an installer changed meanwhile is set right before
    // anything is downloaded or started.
    aplicaDrepturile(dir, "[vidovurodore]");
    mediuReal m = mediuNou(dir, dep);
    // No keys of its own: the cycle then verifies with the keys built into the program. The
    // installed version is asked through the environment's guard of the agent's port.
    const actualizare::Config cfg{dir,
                                  {},
                                  [paza = m.paza, adresa = m.dep.adresaAgentului] {
                                    return versiuneaInstalata(adresa, *paza);
                                  },
                                  memorie,
                                  rabdare};
    actualizare::CuEvenimente(evenimente, platforma::Alatura(dir, "stare.json"),
                              [&] { actualizare::Ciclu(m, cfg, platforma::Timp::Acum()); });
  });
}

void aplicaDrepturile(const std::string& dir, const std::string& rol) {
  const LocurileDatelor l{.dir = dir,
                          .ferestre = actualizare::FolderulFerestrelor(dir),
                          .descarcari = platforma::Alatura(dir, "descarcari")};
  if (auto r = AplicaDrepturile(l); !r) {
    platforma::Jurnal(rol + " drepturile folderului " + dir +
                      " nu s-au putut pune: " + r.error().text());
  }
}

void farCadere(const std::function<void()>& ciclu) {
  try {
    ciclu();
  } catch (const std::exception& e) {
    platforma::Jurnal(std::string("[vidovurodore] ciclul a căzut: ") + e.what());
  } catch (...) {
    platforma::Jurnal("[vidovurodore] ciclul a căzut: excepție necunoscută");
  }
}

std::string versiuneaInstalata(const std::string& adresa, PazaPortului& paza) {
  const auto [sanatate, raspuns] = sanatateaAgentului(adresa, paza);
  return raspuns ? sanatate.Versiune : "";
}

}  // namespace vidovurodore
