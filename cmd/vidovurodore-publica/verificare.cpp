// Verification of the folder by the client's own functions, reporting every problem.
#include "cmd/vidovurodore-publica/verificare.h"

#include <algorithm>

#include "actualizare/ciclu.h"
#include "actualizare/etape.h"
#include "actualizare/liber.h"
#include "actualizare/tipare.h"
#include "platforma/fisiere.h"

namespace vidovurodore::publica {

using actualizare::Manifest;
using actualizare::Pachet;
using platforma::Eroare;

namespace {

// What a client would say of the package `pk`, published as `sistem` of version `v`.
void VerificaPachetul(const Dosar& d, const std::string& v, const std::string& sistem,
                      const Pachet& pk, const Unelte& u, std::vector<std::string>& probleme) {
  const std::string cine = v + "/" + sistem + ": ";
  if (actualizare::calePachet("descarcari", v, pk).empty()) {
    probleme.push_back(cine + "pachet refuzat: numele pachetului nu poate fi folosit: " + pk.Cale);
    return;
  }
  const std::string fisier = d.pachet(v, sistem);
  if (auto r = actualizare::VerificaPachet(fisier, pk); !r) {
    probleme.push_back(cine + "pachet refuzat: " + r.error().text());
    return;
  }
  if (sistem != "windows") return;
  if (auto r = u.verificaEditorul(fisier); !r) {
    probleme.push_back(cine + "pachet refuzat: semnătura sistemului: " + r.error().text());
  }
}

// "2.0.16: în etape din <start> peste 24 de ore: 37% acum", paused or finished.
std::string StareaEtapei(const std::string& v, const actualizare::EtapaLansare& e,
                         const platforma::Timp& acum) {
  const double f = actualizare::FractiaAtinsa(e, acum);
  const std::string cum = "în etape din " + e.Inceput + " peste " + std::to_string(e.Ore) +
                          " de ore: " + actualizare::Procent(f);
  if (!e.OpritLa.empty()) return v + ": " + cum + ", oprită la " + e.OpritLa;
  return v + ": " + cum + (f >= 1 ? ", terminată" : " acum");
}

}  // namespace

Verdict Verifica(const Dosar& d, const std::vector<actualizare::CheiePublica>& chei,
                 const Unelte& u) {
  Verdict rez;
  auto& probleme = rez.probleme;
  auto octeti = platforma::CitesteFisier(d.manifest());
  if (!octeti) {
    probleme.push_back(Eroare::Inveleste("manifestul nu se poate citi: ", octeti.error()).text());
    return rez;
  }
  if (octeti->size() > kPlafonManifest) probleme.push_back(d.manifest() + ": raspuns prea mare");

  // --- Security-critical: the signature, judged by the client's own VerificaManifest. ---
  auto citit = actualizare::CitesteManifest(*octeti);
  const std::string reguli = citit ? ProblemeleManifestului(*citit) : "";
  if (auto semnatura = platforma::CitesteFisier(d.semnatura()); !semnatura) {
    probleme.push_back(
        Eroare::Inveleste("semnătura manifestului nu se poate citi: ", semnatura.error()).text());
  } else {
    if (semnatura->size() > kPlafonSemnatura) {
      probleme.push_back(d.semnatura() + ": raspuns prea mare");
    }
    auto v = actualizare::VerificaManifest(*octeti, *semnatura, chei);
    // Past the signature, VerificaManifest reports the reading or the rules, which are listed
    // one by one below; any other refusal is the signature's own.
    const std::string dupaSemnatura =
        !citit ? Eroare::Inveleste("manifestul semnat nu se poate citi: ", citit.error()).text()
               : "manifest invalid: " + reguli;
    if (!v && v.error().text() != dupaSemnatura) probleme.push_back(v.error().text());
  }
  // --- End of the security-critical stretch. ---

  if (!citit) {
    probleme.push_back(
        Eroare::Inveleste("manifestul semnat nu se poate citi: ", citit.error()).text());
    return rez;
  }
  const Manifest& m = *citit;
  rez.seq = m.Seq;
  rez.versiuni = m.Versiuni.size();
  const std::vector<std::string> incalcari = actualizare::valideaza(m);
  for (const auto& p : incalcari) probleme.push_back("manifest invalid: " + p);

  for (const auto& [v, e] : m.Versiuni) {
    if (e.Etapa && incalcari.empty()) rez.etape.push_back(StareaEtapei(v, *e.Etapa, u.acum()));
  }
  for (const auto& [v, e] : m.Versiuni) {
    if (!actualizare::reVersiune.potriveste(v)) continue;
    for (const auto& [sistem, pk] : {std::pair{"windows", &e.Windows}, std::pair{"mac", &e.Mac}}) {
      // A package that breaks a rule has been named already; its file cannot be judged.
      const std::string cine = v + "/" + sistem + ": ";
      const bool incalcat = std::any_of(incalcari.begin(), incalcari.end(),
                                        [&](const std::string& p) { return p.starts_with(cine); });
      if (!incalcat) VerificaPachetul(d, v, sistem, *pk, u, probleme);
    }
  }
  return rez;
}

}  // namespace vidovurodore::publica
