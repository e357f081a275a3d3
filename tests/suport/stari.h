// States of one machine as the state file holds them, for the tests that judge or print them.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "actualizare/stare.h"

namespace suport {

// A state file cut short, as a reader may find it.
inline constexpr char kStareStricata[] = "{\"instalata\": ";

// Up to date on 2.0.15 at `acum`: its last manifest, seq 7, an hour before; its last cycle 30 s
// before.
inline actualizare::Stare StareLaZi(const platforma::Timp& acum) {
  using namespace std::chrono_literals;
  actualizare::Stare s;
  s.Instalata = "2.0.15";
  s.Motiv = "la zi pe canalul toti";
  s.SeqMaxim = 7;
  s.ManifestLa = acum.plus(-1h);
  s.La = acum.plus(-30s);
  return s;
}

// The same machine still on 2.0.14, on its way to 2.0.15 in `faza` for `motiv`.
inline actualizare::Stare StareCuTinta(const platforma::Timp& acum, std::string faza,
                                       std::string motiv) {
  actualizare::Stare s = StareLaZi(acum);
  s.Instalata = "2.0.14";
  s.Tinta = "2.0.15";
  s.Faza = std::move(faza);
  s.Motiv = std::move(motiv);
  return s;
}

}  // namespace suport
