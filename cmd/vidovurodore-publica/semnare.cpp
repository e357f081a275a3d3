// The signature of the manifest's exact bytes.
#include "cmd/vidovurodore-publica/semnare.h"

#include "cmd/vidovurodore-publica/chei.h"
#include "platforma/base64.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"

namespace vidovurodore::publica {

using platforma::Eroare;
using platforma::Esec;

Poate<std::string> Semneaza(const Dosar& d, const std::string& fisierCheie) {
  auto octeti = platforma::CitesteFisier(d.manifest());
  if (!octeti) return Esec(Eroare::Inveleste("manifestul nu se poate citi: ", octeti.error()));
  if (octeti->size() > kPlafonManifest) {
    return Esec("manifestul are " + std::to_string(octeti->size()) + " octeți, peste cei " +
                std::to_string(kPlafonManifest) + " pe care îi descarcă un client");
  }
  auto m = actualizare::CitesteManifest(*octeti);
  if (!m) return Esec(Eroare::Inveleste("manifestul nu se poate citi: ", m.error()));
  if (const std::string p = ProblemeleManifestului(*m); !p.empty()) {
    return Esec("clienții ar refuza manifestul: manifest invalid: " + p);
  }

  auto cheie = CitesteCheia(fisierCheie);
  if (!cheie) return Esec(cheie.error());
  auto semnatura = cheie->semneaza(*octeti);
  if (!semnatura) return Esec(semnatura.error());
  // A signature that its own public key does not verify must never reach a server.
  if (!platforma::VerificaEd25519(cheie->publica(), *octeti, *semnatura)) {
    return Esec("semnătura făcută nu se verifică cu cheia publică a cheii; nu o scriu");
  }
  const std::string text =
      platforma::CodeazaBase64(
          std::string_view(reinterpret_cast<const char*>(semnatura->data()), semnatura->size())) +
      "\n";
  if (auto r = platforma::ScrieAtomic(d.semnatura(), text, platforma::kMod644); !r) {
    return Esec(r.error());
  }
  return "manifest semnat: seq " + std::to_string(m->Seq) + ", cheia publică " +
         CheieB64(cheie->publica());
}

}  // namespace vidovurodore::publica
