// Fetching a package into its slot across cycles: the bytes of a download cut short stay in the
// ".partial" file, tied to the manifest entry they were fetched for, and the next attempt asks
// only for the rest.
#pragma once

#include <string>

#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"
#include "actualizare/mediu.h"

namespace actualizare {

struct Descarcare {
  // The file was put together from more than one request, and may be fetched whole once more
  // before a failed check refuses it.
  bool dinBucati = false;
};

// The package `p` at `dest`, by way of `dest` + ".partial". A partial file left by an earlier
// attempt for the same entry (same SHA-256 and size, recorded beside it) and no larger than the
// package is continued; any other is removed first. `dinNou` starts again from the first byte,
// and then a check that fails refuses the file whatever it took to arrive. On an error the
// partial file and its record stay for the next attempt, unless the file itself could not be
// written (Fel::Scriere); otherwise the partial file is moved over `dest`.
[[nodiscard]] Poate<Descarcare> descarca(Mediu& m, const Pachet& p, const std::string& dest,
                                         bool dinNou = false);

// What belongs to the download of `dest`: the partial file and its record.
std::string CalePartiala(const std::string& dest);
std::string CaleFisaPartiala(const std::string& dest);
// Removes both.
void StergePartialul(const std::string& dest);

}  // namespace actualizare
