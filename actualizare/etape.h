// Rollouts in stages: a machine's place in the fleet, the share a rollout has reached, and
// whether a target waits for it on this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "actualizare/manifest.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Timp;

// What a place is drawn for; each purpose orders the fleet differently.
inline constexpr std::string_view kScopEtapa = "etapa";
inline constexpr std::string_view kScopRevenire = "revenire";
inline constexpr std::string_view kScopImprastiere = "imprastiere";
inline constexpr std::string_view kScopInterval = "interval";

// A number in [0, 1) from SHA-256 of the purpose, the machine's identifier and the version:
// the same for one machine and version, unrelated between versions, so that each release has
// another first group. A machine without an identifier stands last (just below 1): it gets a
// staged version only when the rollout is complete, never in a first group.
double LoculInFlota(std::string_view scop, std::string_view idMasina, std::string_view versiune);

// The share of the fleet that the validated rollout `e` lets in at `acum`: 0 before its start,
// growing evenly over its hours to 1; a paused rollout keeps the share it had reached.
double FractiaAtinsa(const EtapaLansare& e, const Timp& acum);

// When the share of the running rollout `e` passes `loc`, in the offset of `acum`; nothing for a
// paused one.
std::optional<Timp> CandAjunge(const EtapaLansare& e, double loc, const Timp& acum);

// A broker's request and the move off a withdrawn installed version are never held back: not by
// stages, not by the spread of a new version.
bool NuSeAmana(const Manifest& m, const std::string& instalata, bool cerutaDeBroker);

// The rollout that holds `tinta` on this machine; nothing for what NuSeAmana lets through and a
// version without stages.
const EtapaLansare* EtapaCareTine(const Manifest& m, const std::string& tinta,
                                  const std::string& instalata, bool cerutaDeBroker);

// Why the target `tinta` does not come to this machine yet; empty when it may (EtapaCareTine). A
// paused rollout holds every machine, inside its share or not.
std::string AsteaptaEtapa(const Manifest& m, const std::string& tinta, const std::string& instalata,
                          bool cerutaDeBroker, const std::string& idMasina, const Timp& acum);

// "12%": the share, rounded down.
std::string Procent(double fractie);

}  // namespace actualizare
