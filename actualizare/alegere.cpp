// The cycle's choice of target.
#include "actualizare/alegere.h"

#include <chrono>

#include "actualizare/etape.h"
#include "actualizare/tinta.h"

namespace actualizare {

using namespace std::chrono_literals;

namespace {

// A backlog shorter than this needs no spread: the machine was on, or off only briefly.
constexpr platforma::Durata kRestantaMinima = 1h;
constexpr platforma::Durata kImprastiereMaxima = 4h;

// When `tinta` came in for this machine: the instant its rollout's share passed the machine's
// place, or, without stages, when the manifest was issued; unset when neither can be told.
Timp CandAVenit(const Manifest& man, const std::string& tinta, const std::string& idMasina,
                const Timp& acum) {
  const auto it = man.Versiuni.find(tinta);
  if (it != man.Versiuni.end() && it->second.Etapa) {
    const double loc = LoculInFlota(kScopEtapa, idMasina, tinta);
    return CandAjunge(*it->second.Etapa, loc, acum).value_or(Timp());
  }
  return platforma::CitesteRfc3339(man.EmisLa).value_or(Timp());
}

}  // namespace

Timp ImprastiereaTintei(const Manifest& man, const std::string& tinta, const std::string& instalata,
                        bool cerutaDeBroker, const std::string& idMasina, const Timp& acum,
                        const Timp& ultimulCiclu) {
  // A machine just installed has no backlog of its own.
  if (ultimulCiclu.zero() || NuSeAmana(man, instalata, cerutaDeBroker)) return Timp();
  // The machine could act from its first cycle after the version came in: on at that time, it
  // had no backlog; off, the backlog runs from when it went off or when the version came, the
  // later of the two.
  const Timp venit = CandAVenit(man, tinta, idMasina, acum);
  const Timp inceput = venit.inainte(ultimulCiclu) ? ultimulCiclu : venit;
  const platforma::Durata restanta = acum.minus(inceput);
  if (!(restanta > kRestantaMinima)) return Timp();
  const double loc = LoculInFlota(kScopImprastiere, idMasina, tinta);
  const auto pana = std::min(restanta, kImprastiereMaxima);
  return acum.plus(std::chrono::duration_cast<platforma::Durata>(
      std::chrono::duration<double, std::nano>(static_cast<double>(pana.count()) * loc)));
}

Alegere AlegeTintaCiclului(const Manifest& man, const Stare& s, const std::string& tintaBrk,
                           const std::string& canal, const std::string& idMasina, const Timp& acum,
                           const Timp& ultimulCiclu) {
  Alegere a;
  std::tie(a.Tinta, a.Motiv) = AlegeTinta(man, canal, s.Instalata, tintaBrk);
  // A version in stages waits until this machine's place falls inside the share reached; the
  // machine stays where it is meanwhile and says until when.
  if (!a.Tinta.empty()) {
    const std::string etapa =
        AsteaptaEtapa(man, a.Tinta, s.Instalata, a.Tinta == tintaBrk, idMasina, acum);
    if (!etapa.empty()) {
      a.Tinta.clear();
      a.Motiv = etapa;
      a.Etapa = true;
    }
  }
  if (!s.TintaLipsa.empty() && s.TintaLipsa != a.Tinta) {
    a.Motiv = "brokerul cere " + s.TintaLipsa + ", dar manifestul primit (seq " +
              std::to_string(man.Seq) + ") nu o are încă; îl cer din nou în 5 minute";
  }
  if (a.Tinta.empty()) return a;

  // A target already under way keeps the spread it was given when it came.
  a.ImprastierePanaLa = a.Tinta == s.Tinta
                            ? s.ImprastierePanaLa
                            : ImprastiereaTintei(man, a.Tinta, s.Instalata, a.Tinta == tintaBrk,
                                                 idMasina, acum, ultimulCiclu);
  if (acum.inainte(a.ImprastierePanaLa)) {
    a.Amanare = "versiunea " + a.Tinta + " e nouă; o descarc de la " +
                a.ImprastierePanaLa.rfc3339() + ", ca să nu descarce toate calculatoarele deodată";
  } else {
    a.ImprastierePanaLa = Timp();
  }
  return a;
}

}  // namespace actualizare
