// The manifest edits and the packages that come with a new version.
#include "cmd/vidovurodore-publica/editari.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "actualizare/ciclu.h"
#include "actualizare/tipare.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore::publica {

using actualizare::Manifest;
using actualizare::Pachet;
using platforma::Eroare;
using platforma::Esec;

namespace {

constexpr const char* kCanalDeTest = "proba";

Poate<void> VersiuneBuna(const std::string& v) {
  if (!actualizare::reVersiune.potriveste(v)) {
    return Esec("versiune invalidă: " + platforma::Citat(v));
  }
  return {};
}

Poate<void> CanalCunoscut(const std::string& canal) {
  if (!actualizare::canalCunoscut(canal)) return Esec("canal necunoscut: " + canal);
  return {};
}

bool Retrasa(const Manifest& m, const std::string& v) {
  return std::find(m.Retrase.begin(), m.Retrase.end(), v) != m.Retrase.end();
}

// The folder's manifest, which the edits other than adauga need.
Poate<Manifest> ManifestExistent(const Dosar& d) {
  auto m = CitesteManifestul(d);
  if (!m) return Esec(m.error());
  if (!*m) return Esec("în " + d.cale + " nu e niciun manifest; începe cu adauga");
  return std::move(**m);
}

std::string Scris(const Manifest& m, std::uint64_t seq) {
  return "manifest scris: seq " + std::to_string(seq) + ", " + std::to_string(m.Versiuni.size()) +
         " versiuni; urmează semneaza";
}

std::string Neschimbat(const Manifest& m) {
  return "nicio schimbare: manifestul rămâne la seq " + std::to_string(m.Seq);
}

// Prepares the edited manifest and writes it; `m` is the edited record.
Poate<std::string> Scrie(const Dosar& d, const Manifest& m, const Unelte& u) {
  auto nou = PregatesteEditarea(m, u.acum());
  if (!nou) return Esec(nou.error());
  if (auto r = ScrieManifestul(d, *nou); !r) return Esec(r.error());
  return Scris(m, nou->seq);
}

// The Windows package must pass the publisher check that the clients make.
Poate<void> EditorAcceptat(const std::string& pachet, const Unelte& u) {
  if (auto r = u.verificaEditorul(pachet); !r) {
    return Esec(Eroare::Inveleste(
        "pachetul windows ar fi refuzat de clienți: semnătura sistemului: ", r.error()));
  }
  return {};
}

// The package record of a file to publish as `sistem` of version `v`.
Poate<Pachet> PachetDin(const std::string& fisier, const std::string& v, const char* sistem) {
  auto a = AmprentaFisierului(fisier);
  if (!a) {
    return Esec(
        Eroare::Inveleste(std::string("pachetul ") + sistem + " nu se poate citi: ", a.error()));
  }
  Pachet p{"rudad-evorizo/" + v + "/" + platforma::NumeFisier(fisier), a->sha256, a->octeti};
  // The client names its download after the path's last part, and refuses names it cannot use.
  if (actualizare::calePachet("descarcari", v, p).empty()) {
    return Esec("numele pachetului nu poate fi folosit: " + p.Cale);
  }
  return p;
}

// Copies the packages into the version's folder, each unless it already holds those bytes, and
// checks each copy against its record, so a file changed while it was read is not published.
// `copiate` receives every file written.
Poate<void> CopiazaPachetele(const Dosar& d, const Adaugare& a,
                             const actualizare::IntrareVersiune& e,
                             std::vector<std::string>& copiate) {
  const std::string folder = platforma::Alatura(d.cale, a.versiune);
  if (auto r = platforma::CreeazaDirector(folder, platforma::kMod755); !r) return r;
  const struct {
    const char* sistem;
    const std::string& din;
    const Pachet& p;
  } pachete[] = {{"windows", a.pachetWindows, e.Windows}, {"mac", a.pachetMac, e.Mac}};
  for (const auto& [sistem, din, p] : pachete) {
    const std::string in = d.pachet(a.versiune, sistem);
    const Amprenta asteptat{p.SHA256, p.Octeti};
    if (auto deja = AmprentaFisierului(in); deja && *deja == asteptat) continue;
    Poate<void> r = platforma::CopiazaAtomic(din, in, platforma::kMod644);
    if (r) {
      copiate.push_back(in);
      auto copiat = AmprentaFisierului(in);
      if (!copiat) {
        r = Esec(copiat.error());
      } else if (!(*copiat == asteptat)) {
        r = Esec(din + " s-a schimbat în timp ce era publicat");
      }
    }
    if (!r) {
      return Esec(
          Eroare::Inveleste(std::string("pachetul ") + sistem + " nu s-a copiat: ", r.error()));
    }
  }
  return {};
}

// Takes back the copies of a new version that is not published after all: nothing refers to them.
void Renunta(const Dosar& d, const std::string& versiune, const std::vector<std::string>& copiate) {
  for (const auto& c : copiate) platforma::StergeFisier(c);
  std::error_code ec;
  // Only when left empty: files that were there before stay.
  std::filesystem::remove(platforma::CaleDin(platforma::Alatura(d.cale, versiune)), ec);
}

}  // namespace

Poate<std::string> Adauga(const Dosar& d, const Adaugare& a, const Unelte& u) {
  if (auto r = VersiuneBuna(a.versiune); !r) return Esec(r.error());
  for (const auto& canal : a.canale) {
    if (auto r = CanalCunoscut(canal); !r) return Esec(r.error());
    if (a.faraSemnatura && canal != kCanalDeTest) {
      return Esec("--fara-semnatura e numai pentru canalul proba, nu pentru " + canal);
    }
  }
  auto citit = CitesteManifestul(d);
  if (!citit) return Esec(citit.error());
  // A new folder starts a manifest whose lowest supported version is the first one published.
  Manifest inceput;
  inceput.Schema = 1;
  inceput.Minim = a.versiune;
  const Manifest vechi = citit->value_or(inceput);
  if (Retrasa(vechi, a.versiune) && !a.canale.empty()) {
    return Esec("versiunea " + a.versiune + " e retrasă; niciun canal nu poate arăta spre ea");
  }

  const platforma::Timp acum = u.acum();
  actualizare::IntrareVersiune e;
  e.PublicatLa = acum.rfc3339();
  e.Note = a.nota.value_or("");
  auto windows = PachetDin(a.pachetWindows, a.versiune, "windows");
  if (!windows) return Esec(windows.error());
  auto mac = PachetDin(a.pachetMac, a.versiune, "mac");
  if (!mac) return Esec(mac.error());
  e.Windows = *windows;
  e.Mac = *mac;

  const auto existenta = vechi.Versiuni.find(a.versiune);
  const bool nou = existenta == vechi.Versiuni.end();
  if (!nou) {
    // Clients may hold the published bytes already: a version, once out, never changes.
    if (existenta->second.Windows != e.Windows || existenta->second.Mac != e.Mac) {
      return Esec("versiunea " + a.versiune +
                  " e deja publicată cu alte pachete; o versiune publicată nu se schimbă");
    }
    e.PublicatLa = existenta->second.PublicatLa;
    e.Etapa = existenta->second.Etapa;
    if (!a.nota) e.Note = existenta->second.Note;
  }
  if (!a.faraSemnatura) {
    if (auto r = EditorAcceptat(a.pachetWindows, u); !r) return Esec(r.error());
  }

  Manifest m = vechi;
  m.Versiuni[a.versiune] = e;
  for (const auto& canal : a.canale) m.Canale[canal] = a.versiune;
  const bool schimbat = !citit->has_value() || m != vechi;
  std::optional<ManifestNou> pregatit;
  if (schimbat) {
    auto p = PregatesteEditarea(m, acum);
    if (!p) return Esec(p.error());
    pregatit = std::move(*p);
  }

  std::vector<std::string> copiate;
  Poate<void> r = CopiazaPachetele(d, a, e, copiate);
  if (r && pregatit) r = ScrieManifestul(d, *pregatit);
  if (!r) {
    if (nou) Renunta(d, a.versiune, copiate);
    return Esec(r.error());
  }
  if (!pregatit) return Neschimbat(vechi);
  return Scris(m, pregatit->seq);
}

Poate<std::string> SchimbaCanalul(const Dosar& d, const std::string& canal,
                                  const std::string& versiune, const Unelte& u) {
  if (auto r = CanalCunoscut(canal); !r) return Esec(r.error());
  if (auto r = VersiuneBuna(versiune); !r) return Esec(r.error());
  auto vechi = ManifestExistent(d);
  if (!vechi) return Esec(vechi.error());
  const auto it = vechi->Canale.find(canal);
  if (it != vechi->Canale.end() && it->second == versiune) return Neschimbat(*vechi);
  if (Retrasa(*vechi, versiune)) {
    return Esec("versiunea " + versiune + " e retrasă; niciun canal nu poate arăta spre ea");
  }
  Manifest m = *vechi;
  m.Canale[canal] = versiune;
  // The client's rules first: a version that is not published has no package to check.
  auto nou = PregatesteEditarea(m, u.acum());
  if (!nou) return Esec(nou.error());
  // A channel other than the test one hands the version to machines that never asked for a test.
  if (canal != kCanalDeTest) {
    if (auto r = EditorAcceptat(d.pachet(versiune, "windows"), u); !r) return Esec(r.error());
  }
  if (auto r = ScrieManifestul(d, *nou); !r) return Esec(r.error());
  return Scris(m, nou->seq);
}

Poate<std::string> Retrage(const Dosar& d, const std::string& versiune, const Unelte& u) {
  if (auto r = VersiuneBuna(versiune); !r) return Esec(r.error());
  auto vechi = ManifestExistent(d);
  if (!vechi) return Esec(vechi.error());
  if (Retrasa(*vechi, versiune)) return Neschimbat(*vechi);
  // A channel left on a withdrawn version moves no machine anywhere.
  for (const auto& [canal, v] : vechi->Canale) {
    if (v == versiune) {
      return Esec("canalul " + canal + " arată încă spre " + versiune +
                  "; mută-l întâi pe altă versiune cu: vidovurodore-publica canal");
    }
  }
  Manifest m = *vechi;
  m.Retrase.push_back(versiune);
  return Scrie(d, m, u);
}

Poate<std::string> SchimbaMinimul(const Dosar& d, const std::string& versiune, const Unelte& u) {
  if (auto r = VersiuneBuna(versiune); !r) return Esec(r.error());
  auto vechi = ManifestExistent(d);
  if (!vechi) return Esec(vechi.error());
  if (vechi->Minim == versiune) return Neschimbat(*vechi);
  Manifest m = *vechi;
  m.Minim = versiune;
  return Scrie(d, m, u);
}

namespace {

// The published version `versiune` of the folder's manifest, with its rollout.
Poate<Manifest> CuVersiunea(const Dosar& d, const std::string& versiune) {
  if (auto r = VersiuneBuna(versiune); !r) return Esec(r.error());
  auto m = ManifestExistent(d);
  if (!m) return Esec(m.error());
  if (!m->Versiuni.contains(versiune)) return Esec("versiunea " + versiune + " nu e publicată");
  return m;
}

Poate<actualizare::EtapaLansare*> Etapa(Manifest& m, const std::string& versiune) {
  auto& e = m.Versiuni.at(versiune).Etapa;
  if (!e) return Esec("versiunea " + versiune + " nu se lansează în etape");
  return &*e;
}

}  // namespace

Poate<std::string> IncepeEtapele(const Dosar& d, const std::string& versiune,
                                 const std::string& ore, const std::optional<std::string>& inceput,
                                 const Unelte& u) {
  auto m = CuVersiunea(d, versiune);
  if (!m) return Esec(m.error());
  std::int64_t n = 0;
  const auto [p, ec] = std::from_chars(ore.data(), ore.data() + ore.size(), n);
  if (ore.empty() || ec != std::errc() || p != ore.data() + ore.size() || n <= 0 ||
      n > actualizare::kOreEtapaMaxim) {
    return Esec("ore invalide: " + platforma::Citat(ore) + " (de la 1 la " +
                std::to_string(actualizare::kOreEtapaMaxim) + ")");
  }
  std::string start = u.acum().rfc3339();
  if (inceput) {
    if (!platforma::CitesteRfc3339(*inceput)) {
      return Esec("început invalid: " + platforma::Citat(*inceput) + " (o dată RFC 3339)");
    }
    start = *inceput;
  }
  const actualizare::EtapaLansare etapa{start, n, ""};
  if (m->Versiuni.at(versiune).Etapa == etapa) return Neschimbat(*m);
  m->Versiuni.at(versiune).Etapa = etapa;
  return Scrie(d, *m, u);
}

Poate<std::string> OpresteEtapele(const Dosar& d, const std::string& versiune, const Unelte& u) {
  auto m = CuVersiunea(d, versiune);
  if (!m) return Esec(m.error());
  auto e = Etapa(*m, versiune);
  if (!e) return Esec(e.error());
  if (!(*e)->OpritLa.empty()) return Neschimbat(*m);
  const platforma::Timp acum = u.acum();
  // Paused before its start, a rollout stays at nothing until it is resumed.
  const auto inceput = platforma::CitesteRfc3339((*e)->Inceput);
  (*e)->OpritLa = inceput && acum.inainte(*inceput) ? (*e)->Inceput : acum.rfc3339();
  return Scrie(d, *m, u);
}

Poate<std::string> ReiaEtapele(const Dosar& d, const std::string& versiune, const Unelte& u) {
  auto m = CuVersiunea(d, versiune);
  if (!m) return Esec(m.error());
  auto e = Etapa(*m, versiune);
  if (!e) return Esec(e.error());
  if ((*e)->OpritLa.empty()) return Neschimbat(*m);
  const auto inceput = platforma::CitesteRfc3339((*e)->Inceput);
  const auto oprit = platforma::CitesteRfc3339((*e)->OpritLa);
  if (!inceput || !oprit) return Esec("etapele versiunii " + versiune + " nu se pot citi");
  // The start moves on by the pause, so the share goes on from where it stood.
  const platforma::Timp acum = u.acum();
  const platforma::Durata pauza = oprit->inainte(acum) ? acum.minus(*oprit) : platforma::Durata{};
  (*e)->Inceput = inceput->plus(pauza).rfc3339();
  (*e)->OpritLa.clear();
  return Scrie(d, *m, u);
}

Poate<std::string> TerminaEtapele(const Dosar& d, const std::string& versiune, const Unelte& u) {
  auto m = CuVersiunea(d, versiune);
  if (!m) return Esec(m.error());
  auto& e = m->Versiuni.at(versiune).Etapa;
  if (!e) return Neschimbat(*m);
  e.reset();
  return Scrie(d, *m, u);
}

}  // namespace vidovurodore::publica
