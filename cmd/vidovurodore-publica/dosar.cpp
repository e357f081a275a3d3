// Reading and writing the server folder's manifest.
#include "cmd/vidovurodore-publica/dosar.h"

#include <limits>
#include <vector>

#include "cmd/vidovurodore-publica/manifest_text.h"
#include "platforma/cripto.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"

namespace vidovurodore::publica {

using platforma::Alatura;
using platforma::Eroare;
using platforma::Esec;

std::string Dosar::manifest() const {
  return Alatura(cale, "manifest.json");
}

std::string Dosar::semnatura() const {
  return Alatura(cale, "manifest.json.sig");
}

std::string Dosar::pachet(std::string_view versiune, std::string_view sistem) const {
  return Alatura(Alatura(cale, versiune), sistem);
}

Poate<std::optional<actualizare::Manifest>> CitesteManifestul(const Dosar& d) {
  auto octeti = platforma::CitesteFisier(d.manifest());
  if (!octeti) {
    if (octeti.error().fel() == platforma::Fel::Negasit) return std::nullopt;
    return Esec(Eroare::Inveleste("manifestul nu se poate citi: ", octeti.error()));
  }
  auto m = actualizare::CitesteManifest(*octeti);
  if (!m) return Esec(Eroare::Inveleste(d.manifest() + " nu se poate citi: ", m.error()));
  return std::optional(std::move(*m));
}

std::string ProblemeleManifestului(const actualizare::Manifest& m) {
  const std::vector<std::string> probleme = actualizare::valideaza(m);
  std::string text;
  for (const auto& p : probleme) {
    if (!text.empty()) text += "; ";
    text += p;
  }
  return text;
}

Poate<ManifestNou> PregatesteEditarea(actualizare::Manifest m, const platforma::Timp& acum) {
  if (m.Seq == std::numeric_limits<std::uint64_t>::max()) {
    return Esec("seq a ajuns la cea mai mare valoare; manifestul nu mai poate crește");
  }
  ++m.Seq;
  m.EmisLa = acum.rfc3339();
  if (const std::string p = ProblemeleManifestului(m); !p.empty()) {
    return Esec("clienții ar refuza manifestul: manifest invalid: " + p);
  }
  ManifestNou nou{TextManifest(m), m.Seq};
  if (nou.text.size() > kPlafonManifest) {
    return Esec("manifestul ar avea " + std::to_string(nou.text.size()) + " octeți, peste cei " +
                std::to_string(kPlafonManifest) + " pe care îi descarcă un client");
  }
  return nou;
}

Poate<void> ScrieManifestul(const Dosar& d, const ManifestNou& m) {
  return platforma::ScrieAtomic(d.manifest(), m.text, platforma::kMod644);
}

Poate<Amprenta> AmprentaFisierului(const std::string& cale) {
  auto f = platforma::FisierCitire::Deschide(cale);
  if (!f) return Esec(f.error());
  platforma::Sha256 h;
  Amprenta a;
  std::vector<char> bloc(1 << 20);
  for (;;) {
    auto n = f->citeste(bloc);
    if (!n) return Esec(n.error());
    if (*n == 0) break;
    h.adauga(std::string_view(bloc.data(), *n));
    a.octeti += static_cast<std::int64_t>(*n);
  }
  auto d = h.termina();
  if (!d) return Esec(d.error());
  a.sha256 = platforma::Hex(*d);
  return a;
}

}  // namespace vidovurodore::publica
