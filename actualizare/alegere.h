// The cycle's choice of target: the manifest's choice (AlegeTinta), held back by stages, by a
// broker's version the manifest lacks, and by the spread of a version that arrived while the
// machine was off. The cycle acts on it; "diagnostic" shows it.
#pragma once

#include <string>

#include "actualizare/manifest.h"
#include "actualizare/stare.h"

namespace actualizare {

struct Alegere {
  // The version to work on; empty when there is none now.
  std::string Tinta;
  // Why: AlegeTinta's reason with a target; without one, the hold of stages or the broker's
  // missing version when either applies.
  std::string Motiv;
  // Stages hold the manifest's target on this machine.
  bool Etapa = false;
  // Until when the target's first download waits (unset: no wait), and why, while it does.
  Timp ImprastierePanaLa;
  std::string Amanare;
};

// What the cycle does at `acum` with the verified manifest `man`, the state `s` as the cycle holds
// it, the broker's request and channel, and the machine's identifier. `ultimulCiclu`: when this
// machine last ran a cycle (the state's last write before this one); unset when it never did.
Alegere AlegeTintaCiclului(const Manifest& man, const Stare& s, const std::string& tintaBrk,
                           const std::string& canal, const std::string& idMasina, const Timp& acum,
                           const Timp& ultimulCiclu);

// The spread of a new target `tinta` seen at `acum`: when the machine's place came in more than
// an hour before it could act on it (it was off), a wait drawn from its place over that backlog,
// at most 4 hours; unset otherwise, and for what NuSeAmana lets through.
Timp ImprastiereaTintei(const Manifest& man, const std::string& tinta, const std::string& instalata,
                        bool cerutaDeBroker, const std::string& idMasina, const Timp& acum,
                        const Timp& ultimulCiclu);

}  // namespace actualizare
