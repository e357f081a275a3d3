// The guard's install transaction, its health wait, and the recording of its outcome.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "actualizare/inregistrari.h"
#include "actualizare/sistem.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Durata;

// The outcome of one transaction: "reusit", "revenit", "esuat", "blocat" or "refuzat",
// a Romanian reason (empty for "reusit") and the kind of failure the reason reports (fel_esec),
// when the readers of the state act on it.
struct Rezultat {
  std::string Faza;
  std::string Motiv;
  std::string FelEsec;
  bool operator==(const Rezultat&) const = default;
};

// The transaction never reads a clock or sleeps by itself: it is given both.
using Ceas = std::function<Timp()>;
using Pauza = std::function<void(Durata)>;

// Verify, stop, install, restart, judge the new version, and roll back when it is not healthy.
// Every outcome, failures included, is a Rezultat.
Rezultat RuleazaGarda(Sistem& s, const std::string& tinta, const Ceas& acum, const Pauza& asteapta);

// Polls the agent's health every 5 seconds for up to 3 minutes (time the machine slept not
// counted) until it answers with `tinta` (any version when empty) and a sound broker tunnel.
// (healthy, reason); the reason is empty when healthy.
std::pair<bool, std::string> asteaptaSanatate(Sistem& s, const std::string& tinta, const Rulare& r,
                                              const Ceas& acum, const Pauza& asteapta);

// Whether the agent answering from session `raspunde` is, as far as can be told, the one that
// served the local port from session `servea` before the installation.
bool acelasiAgent(const std::string& servea, const std::string& raspunde);

// Records `r` for `tinta`, ended at `acum`, in the state file. An unreadable state file is
// reported and left untouched.
[[nodiscard]] Poate<void> IncheieGarda(const std::string& caleStare, const std::string& tinta,
                                       const Rezultat& r, const Timp& acum);

}  // namespace actualizare
