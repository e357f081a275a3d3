// What an operator reads of a machine: the state in words, and one verdict on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actualizare/stare.h"

namespace actualizare {

// The three answers to "why is this machine not updating?", with the exit statuses that
// detection scripts read (2 stays the wrong-number-of-words status).
enum class Verdict { LaZi, Lucreaza, CereOm };
int CodDeIesire(Verdict v);
// "la-zi", "lucreaza", "cere-om": the JSON form.
const char* NumeVerdict(Verdict v);

// What the state file does not say but the verdict needs.
struct Situatie {
  // The state could not be read (damaged, or nobody may read it).
  std::optional<Eroare> eroareStare;
  // Which file the state came from, as the output names it.
  std::string sursa;
  // The state came from the windows' copy: this user may not read the state file itself.
  bool dinCopie = false;
  bool serviciuInregistrat = false;
  bool serviciuRuleaza = false;
};

struct Judecata {
  Verdict verdict = Verdict::LaZi;
  std::string deCe;    // one line: why this verdict
  std::string ceFaci;  // what a person should do; empty unless CereOm
};

// The verdict on the state `s` at `acum`. Rules, first match wins: an unreadable state, a service
// that is not running, no cycle yet, no manifest for a day, a refused manifest, a refused
// package, a failed installation that left the old version broken, a guard that cannot start or
// run from its folder, an abandoned target, a version the broker asks for and nobody published;
// then any target still at work; else up to date.
Judecata Judeca(const Stare& s, const Situatie& sit, const Timp& acum);

// The state's reason is a manifest that arrived and was refused.
bool ManifestRefuzat(const Stare& s);
// The guard could not start or would not run from where it was started (a folder's rules, a
// foreign file beside it): only a person puts that right.
bool GardaFaraLoc(const Stare& s);

// The phase in words ("așteaptă ca agentul să fie liber" for "asteapta-liber").
std::string FazaInCuvinte(const std::string& faza);

// The whole report for a person: one line per fact, the verdict last.
std::string TextRaport(const Stare& s, const Situatie& sit, const Timp& acum);
// The same as one JSON object: the state file's keys, then "verdict", "cod", "de_ce",
// "ce_faci", "manifest_urmator", "retineri" (each {"versiune", "pana", "abandonata", "motiv"}),
// "serviciu" ({"inregistrat", "ruleaza"}), "sursa", "din_copie" and, when the state could not be
// read, "eroare_stare".
std::string JsonRaport(const Stare& s, const Situatie& sit, const Timp& acum);

}  // namespace actualizare
