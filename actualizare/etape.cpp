// Rollouts in stages.
#include "actualizare/etape.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "platforma/cripto.h"

namespace actualizare {

using platforma::Durata;

namespace {

constexpr double kSubUnu = 1.0 - 1.0 / 9007199254740992.0;  // the largest double below 1

Durata DinOre(std::int64_t ore) {
  return std::chrono::hours(ore);
}

}  // namespace

double LoculInFlota(std::string_view scop, std::string_view idMasina, std::string_view versiune) {
  if (idMasina.empty()) return kSubUnu;
  platforma::Sha256 h;
  // The parts are joined with a byte none of them holds, so that no two splits give one text.
  h.adauga(scop);
  h.adauga(std::string_view("\0", 1));
  h.adauga(idMasina);
  h.adauga(std::string_view("\0", 1));
  h.adauga(versiune);
  const auto a = h.termina();
  if (!a) return kSubUnu;
  std::uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x = (x << 8) | (*a)[static_cast<std::size_t>(i)];
  // 53 bits: every value is a double exactly, and the largest is below 1.
  return static_cast<double>(x >> 11) / 9007199254740992.0;
}

double FractiaAtinsa(const EtapaLansare& e, const Timp& acum) {
  const auto inceput = platforma::CitesteRfc3339(e.Inceput);
  if (!inceput || e.Ore <= 0) return 0;
  Timp pana = acum;
  if (!e.OpritLa.empty()) {
    const auto oprit = platforma::CitesteRfc3339(e.OpritLa);
    if (oprit && oprit->inainte(acum)) pana = *oprit;
  }
  const auto trecut = std::chrono::duration<double>(pana.minus(*inceput)).count();
  const auto total = std::chrono::duration<double>(DinOre(e.Ore)).count();
  return std::clamp(trecut / total, 0.0, 1.0);
}

std::optional<Timp> CandAjunge(const EtapaLansare& e, double loc, const Timp& acum) {
  const auto inceput = platforma::CitesteRfc3339(e.Inceput);
  if (!e.OpritLa.empty() || !inceput) return std::nullopt;
  const auto dupa = std::chrono::duration_cast<Durata>(
      std::chrono::duration<double>(std::chrono::duration<double>(DinOre(e.Ore)).count() * loc));
  const Timp cand = inceput->plus(dupa);
  // Written in this machine's offset, like every time the cycle records.
  return acum.plus(cand.minus(acum));
}

std::string Procent(double fractie) {
  return std::to_string(static_cast<int>(std::floor(fractie * 100))) + "%";
}

bool NuSeAmana(const Manifest& m, const std::string& instalata, bool cerutaDeBroker) {
  return cerutaDeBroker ||
         std::find(m.Retrase.begin(), m.Retrase.end(), instalata) != m.Retrase.end();
}

const EtapaLansare* EtapaCareTine(const Manifest& m, const std::string& tinta,
                                  const std::string& instalata, bool cerutaDeBroker) {
  if (NuSeAmana(m, instalata, cerutaDeBroker)) return nullptr;
  const auto it = m.Versiuni.find(tinta);
  return it == m.Versiuni.end() || !it->second.Etapa ? nullptr : &*it->second.Etapa;
}

std::string AsteaptaEtapa(const Manifest& m, const std::string& tinta, const std::string& instalata,
                          bool cerutaDeBroker, const std::string& idMasina, const Timp& acum) {
  const EtapaLansare* e = EtapaCareTine(m, tinta, instalata, cerutaDeBroker);
  if (e == nullptr) return "";
  const double fractie = FractiaAtinsa(*e, acum);
  const double loc = LoculInFlota(kScopEtapa, idMasina, tinta);
  const std::string unde = "lansarea în etape a versiunii " + tinta + " a ajuns la " +
                           Procent(fractie) + " din calculatoare";
  // A publisher pauses a rollout to stop a release: no machine starts it from then on, inside the
  // share or not, whatever its clock says of the pause's time.
  if (!e->OpritLa.empty()) return unde + " și e oprită; aici vine după reluare";
  if (loc < fractie) return "";
  if (const auto cand = CandAjunge(*e, loc, acum)) {
    return unde + "; aici vine de la " + cand->rfc3339();
  }
  return unde + " și e oprită; aici vine după reluare";
}

}  // namespace actualizare
