// One update cycle: from the state file and the agent's answers to one step forward.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actualizare/descarcare.h"
#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"
#include "actualizare/mediu.h"
#include "actualizare/memorie_verificari.h"
#include "actualizare/rabdare.h"
#include "actualizare/stare.h"

namespace actualizare {

struct Config {
  std::string Director;
  // Empty: the built-in keys.
  std::vector<CheiePublica> Chei;
  // The installed agent's version, or empty text when it cannot tell; may be absent.
  std::function<std::string()> VersiuneInstalata;
  // The verdicts that the service keeps from one cycle to the next; absent: every package is
  // checked in full.
  MemorieVerificari* Memorie = nullptr;
  // What the update server asked and the back-off of failed manifest downloads, which the
  // service keeps from one cycle to the next; absent: each cycle asks as if for the first time.
  RabdareServer* Rabdare = nullptr;
};

// Never throws; every outcome ends up in "stare.json", problems with that file in the log.
void Ciclu(Mediu& m, const Config& cfg, const Timp& acum);

// The cycle's steps, exposed for the tests and the guard's adapter. `proaspat`: downloaded now
// whatever the 6-hour rule says, and an error rather than the stored copy while the server is
// left alone. A manifest that came and was refused, now or at the back-off's last try, is marked
// in `s.FelEsec`.
[[nodiscard]] Poate<Manifest> manifestul(Mediu& m, const Config& cfg, Stare& s,
                                         const std::string& tintaBrk, const Timp& acum,
                                         bool proaspat = false);
// The target's package was refused under the manifest of `seq`: nothing more is done for it until
// another seq arrives.
bool PachetRefuzatSub(const Stare& s, std::uint64_t seq);
// When the cycle downloads the manifest again even though nobody asked for a new one: from this
// instant on (the unset instant when it never did), for the place `loc` (LocInterval) of the
// machine; with 0, the earliest any machine does.
Timp UrmatorulManifest(const Stare& s, double loc = 0);
// The machine's place for the lengthening of the manifest's interval.
double LocInterval(const std::string& idMasina);
// Removes `dest` with what remains of its download, and records the refusal.
void refuza(Stare& s, const std::string& dest, std::uint64_t seq, const Eroare& cauza);
// The installed version's package for a rollback, fetched and checked; empty when none can be had
// now. Records in `s` a package refused under the manifest's seq.
std::string pachetDeIntoarcere(Mediu& m, const Config& cfg, const Manifest& man, Stare& s,
                               const Timp& acum);

// A package's slot: "descarcari", the version, the last element of its path. One
// folder per version, because installers of successive versions share file names.
// Empty when the path's file name cannot name a file there.
std::string calePachet(const std::string& director, const std::string& versiune, const Pachet& p);

}  // namespace actualizare
