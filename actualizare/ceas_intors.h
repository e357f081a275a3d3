// Instants in "stare.json" later than the clock: written while the clock ran ahead, then set
// right. Believed, they would hold the machine for as long as the clock was ahead.
#pragma once

#include "actualizare/stare.h"

namespace actualizare {

// How far ahead of the clock a stored instant may lie and still be believed: clocks of the machines
// that write the state (the service, the guard) differ by no more.
inline constexpr platforma::Durata kAbatereCeas = std::chrono::minutes(5);

// Brings the instants of `s` that lie more than kAbatereCeas after `acum` back: the last manifest
// download is forgotten (the manifest is due at once), the time of the last write, of a failure,
// of a hold and of the start of the wait for the agent become `acum`, and a spread ends at most 4
// hours after `acum`. True when it changed anything.
bool NuCredeViitorul(Stare& s, const Timp& acum);

}  // namespace actualizare
