// Which layout a signed package has, decided by its content.
#include "cmd/vidovurodore/semnatura/fisier_semnat_posix.h"

namespace vidovurodore::authenticode {

using platforma::Eroare;
using platforma::Esec;

Eroare Nesemnat() {
  return Eroare("fișierul nu are semnătură");
}

[[nodiscard]] Poate<FisierSemnat> DesparteFisierul(const FisierPachet& f) {
  // By content, not by name: installers arrive under any name.
  if (f.marime() >= 2) {
    auto inceput = f.citeste(0, 2);
    if (!inceput) return Esec(inceput.error());
    if (*inceput == "MZ") return DesparteImaginePe(f);
  }
  return DesparteScript(f);
}

}  // namespace vidovurodore::authenticode
