// How long the cycle leaves the update server alone: what a busy server asked (429 or 503, with
// or without Retry-After), and the back-off of manifest and package downloads that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actualizare/stare.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Durata;
using platforma::Eroare;
using platforma::Timp;

// The longest a server's Retry-After is obeyed.
inline constexpr Durata kReiaDupaMaxim = std::chrono::hours(6);

// The instant a Retry-After value names, read at `acum`: delta-seconds or an HTTP date
// (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"), at most kReiaDupaMaxim ahead and never before
// `acum`. Nothing for any other text.
std::optional<Timp> CitesteReiaDupa(std::string_view valoare, const Timp& acum);

// The wait after the `n`-th failure in a row (n >= 1): 1 minute, doubling up to 1 hour, times a
// factor from 0.8 to 1.2 taken from the machine's place `loc` in [0, 1), so that a fleet which
// failed together does not come back together.
Durata PasRevenire(std::int64_t n, double loc);

// Kept in the service's memory from one cycle to the next and in the state file, from which a
// restarted service takes it up again; a single cycle ("o-data") has none.
class RabdareServer {
 public:
  // Takes up what an earlier run of the service kept in `s`, once, at this one's first cycle;
  // at every cycle, no hold lies more than kReiaDupaMaxim after `acum` and no download after it,
  // whatever the file or a clock set back says.
  void Preia(const Stare& s, const Timp& acum);
  // Keeps in `s` what a restart must not forget at `acum`.
  void Pastreaza(Stare& s, const Timp& acum) const;

  // Whether the server may be asked anything at `acum`.
  bool serverLiber(const Timp& acum) const { return !acum.inainte(nuInainteDe_); }
  // Whether the manifest may be downloaded at `acum`: the server is free and the back-off of
  // failed downloads has run out.
  bool manifestLiber(const Timp& acum) const {
    return serverLiber(acum) && !acum.inainte(manifestDupa_);
  }
  // The first instant at which the manifest may be asked again.
  Timp manifestDupa() const {
    return nuInainteDe_.inainte(manifestDupa_) ? manifestDupa_ : nuInainteDe_;
  }
  const Timp& serverDupa() const { return nuInainteDe_; }
  // The last failure of a manifest download, recorded as the cycle's reason while it waits.
  const std::string& ultimaEroare() const { return ultimaEroare_; }
  // Whether that failure was a manifest that came and was refused.
  bool ultimaRefuzata() const { return ultimaRefuzata_; }

  // A manifest download failed with `e` at `acum`, or (`descarcat`) the manifest came and was
  // refused; `idMasina` draws the jitter of its back-off.
  void EsecManifest(const Eroare& e, const Timp& acum, const std::string& idMasina, bool descarcat);
  void ReusitaManifest(const Timp& acum);
  // When the manifest was last downloaded (whatever its verification said), last accepted, and
  // last asked for.
  const Timp& descarcatLa() const { return descarcatLa_; }
  const Timp& acceptatLa() const { return acceptatLa_; }
  const Timp& incercatLa() const { return incercatLa_; }
  // Manifest downloads failed or refused since the last accepted one.
  std::int64_t esecuriManifest() const { return esecuriManifest_; }
  // A package download failed with `e`: package downloads back off like the manifest's, and a
  // busy server's answer holds the server as well.
  void EsecPachet(const Eroare& e, const Timp& acum, const std::string& idMasina);
  void ReusitaPachet();
  // Whether a package may be downloaded at `acum`, and from when.
  bool pachetLiber(const Timp& acum) const {
    return serverLiber(acum) && !acum.inainte(pachetDupa_);
  }
  Timp pachetDupa() const { return nuInainteDe_.inainte(pachetDupa_) ? pachetDupa_ : nuInainteDe_; }

 private:
  // When `e` is a busy server's answer, holds every request until its Retry-After, or its own
  // back-off without one.
  void ocupat(const Eroare& e, const Timp& acum, const std::string& idMasina);

  Timp nuInainteDe_;
  std::int64_t ocupatDeLaRand_ = 0;
  Timp manifestDupa_;
  std::int64_t esecuriManifest_ = 0;
  Timp pachetDupa_;
  std::int64_t esecuriPachet_ = 0;
  bool preluat_ = false;
  std::string ultimaEroare_;
  bool ultimaRefuzata_ = false;
  Timp descarcatLa_;
  Timp acceptatLa_;
  Timp incercatLa_;
};

}  // namespace actualizare
