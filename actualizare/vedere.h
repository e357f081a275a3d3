// What the progress window shows and when it closes, from the update state and the window's clock.
#pragma once

#include <chrono>
#include <string>

#include "actualizare/stare.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Durata;

// The window's content. Ton is "" while in progress, else "reusit", "atentie" or "eroare".
struct VedereActualizare {
  std::string Titlu;
  std::string Text;
  bool Animatie = false;
  std::string Ton;
  // How long a final result stays on screen; zero while in progress.
  Durata RamaneInca{};
  bool Inchide = false;
  bool operator==(const VedereActualizare&) const = default;
};

// The view for state `s`, followed target `tinta`, `deCand` after the window opened. Pure.
VedereActualizare VedereaActualizarii(const Stare& s, const std::string& tinta, Durata deCand);

// One window's times on the monotonic clock. Gaps longer than a minute between two calls are
// taken as sleep and not counted. Used from one thread.
class CeasFereastra {
 public:
  using Moment = std::chrono::steady_clock::time_point;

  CeasFereastra(std::string tinta, Moment deschisa);

  // The view at `acum`; closes a final result once it has been shown long enough.
  VedereActualizare Vedere(const Stare& s, Moment acum);

  std::string Tinta;
  Moment Deschisa;

 private:
  Moment rezultat_{};  // first final view; zero until then
  Moment ultima_{};    // previous call; zero before the first
};

}  // namespace actualizare
