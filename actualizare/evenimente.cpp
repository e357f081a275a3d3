// Events from changes of the state.
#include "actualizare/evenimente.h"

#include <chrono>

#include "actualizare/raport.h"

namespace actualizare {

using namespace std::chrono_literals;

namespace {

bool EAbandonata(const Stare& s, const std::string& v) {
  // Abandonment does not depend on the time asked at.
  for (const Retinere& r : s.Retineri(s.La)) {
    if (r.Versiune == v) return r.Abandonata;
  }
  return false;
}

std::string Text(const Stare& s) {
  return s.Tinta + ": " + (s.Motiv.empty() ? FazaInCuvinte(s.Faza) : s.Motiv);
}

}  // namespace

std::vector<Eveniment> EvenimenteDin(const Stare& vechi, const Stare& noua) {
  std::vector<Eveniment> e;
  // An outcome is new when the phase, the target, the reason or the seq it was refused under is:
  // the same outcome written again every minute is not.
  const bool altul = noua.Faza != vechi.Faza || noua.Tinta != vechi.Tinta ||
                     noua.Motiv != vechi.Motiv || noua.RefuzatLaSeq != vechi.RefuzatLaSeq ||
                     noua.Incercari != vechi.Incercari || noua.BlocatLa != vechi.BlocatLa;
  if (altul) {
    if (noua.Faza == faza::kReusit) {
      e.push_back({eveniment::kReusit, TipEveniment::Informatie,
                   noua.Tinta + ": versiunea a fost instalată și răspunde"});
    } else if (noua.Faza == faza::kRevenit) {
      e.push_back({eveniment::kRevenit, TipEveniment::Avertisment, Text(noua)});
    } else if (noua.Faza == faza::kEsuat) {
      e.push_back({eveniment::kEsuat, TipEveniment::Eroare, Text(noua)});
    } else if (noua.Faza == faza::kRefuzat) {
      e.push_back({eveniment::kPachetRefuzat, TipEveniment::Eroare, Text(noua)});
    } else if (GardaFaraLoc(noua)) {
      e.push_back({eveniment::kFolderRefuzat, TipEveniment::Eroare, Text(noua)});
    } else if (noua.Faza == faza::kBlocat) {
      std::string text = Text(noua);
      if (const auto it = noua.BlocatLa.find(noua.Tinta); it != noua.BlocatLa.end()) {
        text += "; versiunea e reținută 24 de ore, până la " + it->second.plus(24h).rfc3339();
      }
      e.push_back({eveniment::kBlocat, TipEveniment::Avertisment, std::move(text)});
    }
  }
  // Once when a refusal begins: the cycles of the back-off record it again with the time of the
  // next try.
  if (ManifestRefuzat(noua) && !ManifestRefuzat(vechi)) {
    e.push_back({eveniment::kManifestRefuzat, TipEveniment::Eroare, noua.Motiv});
  }
  // The failure that abandons a version, once, when it is counted.
  for (const Retinere& r : noua.Retineri(noua.La)) {
    if (r.Abandonata && !EAbandonata(vechi, r.Versiune)) {
      e.push_back({eveniment::kAbandonata, TipEveniment::Eroare, r.Versiune + ": " + r.Motiv});
    }
  }
  return e;
}

void CuEvenimente(JurnalEvenimente* jurnal, const std::string& caleStare,
                  const std::function<void()>& pas) {
  if (!jurnal) return pas();
  const auto vechi = CitesteStarea(caleStare);
  pas();
  const auto noua = CitesteStarea(caleStare);
  if (!vechi || !noua) return;
  for (const Eveniment& e : EvenimenteDin(*vechi, *noua)) jurnal->Scrie(e);
}

}  // namespace actualizare
