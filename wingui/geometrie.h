// Layout and band animation of the progress window: 96-DPI design units scaled to a DPI.
#pragma once

#include <optional>

namespace wingui {

struct Dreptunghi {
  int Stanga = 0;
  int Sus = 0;
  int Dreapta = 0;
  int Jos = 0;
  bool operator==(const Dreptunghi&) const = default;
};

// Where the band starts each sweep, in design units from the track's left edge.
inline constexpr int FazaInitiala = -96;

// u × dpi ÷ 96, truncated toward zero.
int Scaleaza(int unitati, int dpi);

// The window in screen coordinates: against the bottom-right corner of the work area, or of the
// whole screen when the work area is empty or inverted.
Dreptunghi LocFereastra(const Dreptunghi& zonaLucru, int latimeEcran, int inaltimeEcran, int dpi);

// In client coordinates.
Dreptunghi ZonaClient(int dpi);
Dreptunghi CasetaTitlu(int dpi);
Dreptunghi CasetaText(int dpi);
Dreptunghi Pista(int dpi);

// The part of the band inside the track at `faza`; nothing when none of it is visible.
std::optional<Dreptunghi> Banda(int faza, int dpi);

// The band's position one animation tick later.
int FazaUrmatoare(int faza);

}  // namespace wingui
