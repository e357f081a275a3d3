// Target choice.
#include "actualizare/tinta.h"

#include <algorithm>

#include "actualizare/tipare.h"

namespace actualizare {

namespace {

bool Contine(const std::vector<std::string>& lista, const std::string& v) {
  return std::find(lista.begin(), lista.end(), v) != lista.end();
}

bool VersiuneDeCanal(const Manifest& m, const std::string& v) {
  return std::any_of(m.Canale.begin(), m.Canale.end(),
                     [&](const auto& c) { return c.second == v; });
}

bool Candidat(const Manifest& m, const std::string& v, const std::string& instalata) {
  if (v.empty() || v == instalata || Contine(m.Retrase, v) || !m.Versiuni.contains(v) ||
      !VersiuneDeCanal(m, v)) {
    return false;
  }
  const auto cmp = ComparaVersiuni(v, instalata);
  // Downgrades, or a same number written differently, only away from a withdrawn version.
  return cmp && (*cmp == 1 || Contine(m.Retrase, instalata));
}

}  // namespace

std::pair<std::string, std::string> AlegeTinta(const Manifest& m, const std::string& canal,
                                               const std::string& instalata,
                                               const std::string& broker) {
  if (!reVersiune.potriveste(instalata)) {
    return {"", "versiunea instalată nu se poate compara cu manifestul: " + instalata};
  }
  if (Candidat(m, broker, instalata)) return {broker, "cerută de broker"};
  const std::string numeCanal = m.Canale.contains(canal) ? canal : "toti";
  const auto it = m.Canale.find(numeCanal);
  const std::string versiuneCanal = it == m.Canale.end() ? "" : it->second;
  if (Candidat(m, versiuneCanal, instalata)) {
    return {versiuneCanal, "versiunea canalului " + numeCanal};
  }
  return {"", "la zi pe canalul " + numeCanal};
}

}  // namespace actualizare
