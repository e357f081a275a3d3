// Writing the manifest: the format's keys in its order, versions in ascending order.
#include "cmd/vidovurodore-publica/manifest_text.h"

#include <algorithm>
#include <vector>

#include "platforma/json.h"

namespace vidovurodore::publica {

using platforma::JsonOrdonat;

namespace {

JsonOrdonat Obiect(const actualizare::Pachet& p) {
  return {{"cale", p.Cale}, {"sha256", p.SHA256}, {"octeti", p.Octeti}};
}

// Numerically where both are version texts (2.0.9 before 2.0.15), by text otherwise.
bool Inainte(const std::string& a, const std::string& b) {
  const auto c = actualizare::ComparaVersiuni(a, b);
  return c && *c != 0 ? *c < 0 : a < b;
}

}  // namespace

std::string TextManifest(const actualizare::Manifest& m) {
  JsonOrdonat canale = JsonOrdonat::object();
  for (const auto& [canal, v] : m.Canale) canale[canal] = v;
  std::vector<std::string> ordine;
  for (const auto& [v, _] : m.Versiuni) ordine.push_back(v);
  std::stable_sort(ordine.begin(), ordine.end(), Inainte);
  JsonOrdonat versiuni = JsonOrdonat::object();
  for (const auto& v : ordine) {
    const auto& e = m.Versiuni.at(v);
    versiuni[v] = {{"publicat_la", e.PublicatLa},
                   {"note", e.Note},
                   {"windows", Obiect(e.Windows)},
                   {"mac", Obiect(e.Mac)}};
    if (e.Etapa) {
      JsonOrdonat etapa = {{"inceput", e.Etapa->Inceput}, {"ore", e.Etapa->Ore}};
      if (!e.Etapa->OpritLa.empty()) etapa["oprit_la"] = e.Etapa->OpritLa;
      versiuni[v]["etapa"] = etapa;
    }
  }
  const JsonOrdonat doc = {{"schema", m.Schema},  {"seq", m.Seq},     {"emis_la", m.EmisLa},
                           {"canale", canale},    {"minim", m.Minim}, {"retrase", m.Retrase},
                           {"versiuni", versiuni}};
  return platforma::ScrieJsonIndentat(doc) + "\n";
}

}  // namespace vidovurodore::publica
