// Layout and band animation of the progress window.
#include "wingui/geometrie.h"

#include <algorithm>

namespace wingui {

namespace {

constexpr int kDpiDeBaza = 96;
constexpr int kLatime = 360;
constexpr int kInaltime = 112;
constexpr int kDistantaMargine = 16;
constexpr Dreptunghi kTitlu{20, 16, 340, 38};
constexpr Dreptunghi kText{20, 42, 340, 84};
constexpr Dreptunghi kPista{20, 90, 340, 94};
constexpr int kLatimeBanda = 96;
constexpr int kPas = 6;
constexpr int kFazaMaxima = 320;

// Each edge on its own, so a box keeps the same truncation as every other value.
Dreptunghi ScaleazaDreptunghi(const Dreptunghi& d, int dpi) {
  return {Scaleaza(d.Stanga, dpi), Scaleaza(d.Sus, dpi), Scaleaza(d.Dreapta, dpi),
          Scaleaza(d.Jos, dpi)};
}

}  // namespace

int Scaleaza(int unitati, int dpi) {
  return unitati * dpi / kDpiDeBaza;
}

Dreptunghi LocFereastra(const Dreptunghi& zonaLucru, int latimeEcran, int inaltimeEcran, int dpi) {
  Dreptunghi zona = zonaLucru;
  if (zona.Stanga >= zona.Dreapta || zona.Sus >= zona.Jos) {
    zona = {0, 0, latimeEcran, inaltimeEcran};
  }
  const int w = Scaleaza(kLatime, dpi);
  const int h = Scaleaza(kInaltime, dpi);
  const int m = Scaleaza(kDistantaMargine, dpi);
  const int x = zona.Dreapta - w - m;
  const int y = zona.Jos - h - m;
  return {x, y, x + w, y + h};
}

Dreptunghi ZonaClient(int dpi) {
  return {0, 0, Scaleaza(kLatime, dpi), Scaleaza(kInaltime, dpi)};
}
Dreptunghi CasetaTitlu(int dpi) {
  return ScaleazaDreptunghi(kTitlu, dpi);
}
Dreptunghi CasetaText(int dpi) {
  return ScaleazaDreptunghi(kText, dpi);
}
Dreptunghi Pista(int dpi) {
  return ScaleazaDreptunghi(kPista, dpi);
}

std::optional<Dreptunghi> Banda(int faza, int dpi) {
  const Dreptunghi pista = Pista(dpi);
  const int stanga = std::max(pista.Stanga + Scaleaza(faza, dpi), pista.Stanga);
  const int dreapta = std::min(pista.Stanga + Scaleaza(faza + kLatimeBanda, dpi), pista.Dreapta);
  if (stanga >= dreapta) return std::nullopt;
  return Dreptunghi{stanga, pista.Sus, dreapta, pista.Jos};
}

int FazaUrmatoare(int faza) {
  faza += kPas;
  return faza > kFazaMaxima ? FazaInitiala : faza;
}

}  // namespace wingui
