// The guard's re-verifications: only what lies in the data folder is trusted.
#include "cmd/vidovurodore/garda/reverificare.h"

#include <filesystem>
#include <string_view>

#include "actualizare/liber.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore {

namespace fs = std::filesystem;
using actualizare::Pachet;
using platforma::Desparte;
using platforma::Esec;

namespace {

// --- Security-critical: which files the guard may be asked to check and run. The guard
// runs the package as the system, so a path must name a file inside the data folder's
// "descarcari", whatever ".." or separators it carries. ---
Poate<void> InDescarcari(const std::string& dir, const std::string& cale) {
  const fs::path baza = (platforma::CaleDin(dir) / "descarcari").lexically_normal();
  const fs::path p = platforma::CaleDin(cale).lexically_normal();
  const fs::path rel = p.lexically_relative(baza);
  bool inauntru = p.has_filename() && !rel.empty() && rel != ".";
  for (const auto& parte : rel) {
    if (parte == "..") inauntru = false;
  }
  if (!inauntru) {
    return Esec("pachetul nu e în directorul descarcari al datelor: " + cale);
  }
  return {};
}
// --- End of the security-critical stretch. ---

// The package's entry for the old package at `cale`: the entry of its version folder when
// that entry's file name matches, else the first entry with that file name.
const Pachet* PachetulVechi(const actualizare::Manifest& m, std::string_view cale) {
  const auto elemente = Desparte(cale, "/\\");
  const std::string_view nume = elemente.back();
  const auto numeDin = [](const Pachet& p) { return Desparte(p.Cale, "/").back(); };
  if (elemente.size() >= 2) {
    const auto e = m.Versiuni.find(std::string(elemente[elemente.size() - 2]));
    if (e != m.Versiuni.end() && numeDin(e->second.Windows) == nume) return &e->second.Windows;
  }
  for (const auto& [versiune, intrare] : m.Versiuni) {
    if (numeDin(intrare.Windows) == nume) return &intrare.Windows;
  }
  return nullptr;
}

}  // namespace

Poate<void> reverifica(const std::string& dir, const std::string& tinta, const std::string& cale,
                       const Dependinte& dep) {
  if (auto r = InDescarcari(dir, cale); !r) return r;
  auto m = manifestulDinFolder(dir, dep.chei());
  if (!m) return Esec(m.error());
  const auto e = m->Versiuni.find(tinta);
  if (e == m->Versiuni.end()) return Esec("versiunea " + tinta + " nu e in manifest");
  if (auto r = actualizare::VerificaPachet(cale, e->second.Windows); !r) return r;
  return dep.semnatura(cale);
}

Poate<void> reverificaVechiul(const std::string& dir, const std::string& cale,
                              const Dependinte& dep) {
  if (auto r = InDescarcari(dir, cale); !r) return r;
  auto m = manifestulDinFolder(dir, dep.chei());
  if (!m) return Esec(m.error());
  const Pachet* p = PachetulVechi(*m, cale);
  if (p == nullptr) return Esec(std::string(Desparte(cale, "/\\").back()) + " nu e în manifest");
  if (auto r = actualizare::VerificaPachet(cale, *p); !r) return r;
  return dep.semnatura(cale);
}

}  // namespace vidovurodore
