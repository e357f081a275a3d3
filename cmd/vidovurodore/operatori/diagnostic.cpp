// The word "diagnostic": the cycle's and the guard's checks, each through the function that the
// cycle or the guard itself calls, with nothing stored.
#include "cmd/vidovurodore/operatori/diagnostic.h"

#include <optional>

#include "actualizare/alegere.h"
#include "actualizare/ciclu.h"
#include "actualizare/inregistrari.h"
#include "actualizare/liber.h"
#include "actualizare/manifest.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/mediu/identitate.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

namespace {

using platforma::Eroare;
using platforma::Fel;

class Diagnostic {
 public:
  Diagnostic(std::ostream& out, const Dependinte& dependinte) : dep(dependinte), out_(out) {}

  void ok(const std::string& ce, const std::string& text) {
    out_ << "OK " << ce << ": " << text << "\n";
  }
  void problema(const std::string& ce, const std::string& text, const std::string& ceFaci) {
    out_ << "PROBLEMĂ " << ce << ": " << text << "; de făcut: " << ceFaci << "\n";
    bun_ = false;
  }
  // A failed check: a refusal of access means this user may not look, not that the machine is
  // at fault; either way nothing is confirmed.
  void esec(const std::string& ce, const Eroare& e, const std::string& ceFaci) {
    if (e.este(Fel::Permisiune)) return administrator(ce, e.text());
    problema(ce, e.text(), ceFaci);
  }
  // What this user may not look at: nothing is confirmed, nothing is blamed.
  void administrator(const std::string& ce, const std::string& text) {
    out_ << "ADMINISTRATOR " << ce << ": " << text
         << "; de făcut: rulați diagnostic ca Administrator\n";
    bun_ = false;
  }
  bool bun() const { return bun_; }

  // The publisher check and the agent's address, as the cycle has them.
  const Dependinte& dep;

 private:
  std::ostream& out_;
  bool bun_ = true;
};

constexpr char kFaDrepturile[] =
    "doar sistemul și Administratorii pot scrie acolo; puneți drepturile la loc sau rulați "
    "vidovurodore instaleaza ca Administrator";

void Serviciul(Diagnostic& d, const std::string& dir) {
  if (!serviciulEInregistrat(dir)) {
    return d.problema("serviciul", "nu e înregistrat", "ca Administrator, vidovurodore instaleaza");
  }
  if (!serviciulRuleaza(dir)) {
    return d.problema("serviciul", "e înregistrat, dar nu rulează",
                      "ca Administrator, vidovurodore instaleaza");
  }
  d.ok("serviciul", "înregistrat, rulează");
}

// The places whose rules the cycle and the guard check before anything runs from them.
void Folderele(Diagnostic& d, const std::string& dir) {
  const std::string garda = platforma::Alatura(dir, "garda");
  const struct {
    std::string ce, cale;
    bool fisier;
  } locuri[] = {{"folderul datelor", dir, false},
                {"folderul gărzii", garda, false},
                {"folderul ferestrelor", actualizare::FolderulFerestrelor(dir), false},
                {"executabilul agentului", caleaAgentului(), true}};
  for (const auto& l : locuri) {
    if (!platforma::Exista(l.cale)) {
      d.ok(l.ce, l.cale + " nu există încă (se creează cu drepturile lui)");
      continue;
    }
    const auto r = l.fisier ? VerificaFisierul(l.cale) : VerificaFolderul(l.cale);
    if (r) {
      d.ok(l.ce, l.cale);
    } else {
      d.esec(l.ce, r.error(), kFaDrepturile);
    }
  }
}

// The agent's health through the guard of its port, as the cycle asks it; the installed version.
std::string Agentul(Diagnostic& d, const actualizare::Stare& s) {
  PazaPortului paza("[vidovurodore]");
  const std::string& adresa = d.dep.adresaAgentului;
  const auto [sanatate, raspuns] = sanatateaAgentului(adresa, paza);
  if (raspuns && !sanatate.Versiune.empty()) {
    d.ok("agentul", "răspunde la " + adresa + ", versiunea " + sanatate.Versiune);
    return sanatate.Versiune;
  }
  const auto port = static_cast<std::uint16_t>(std::stoi(adresa.substr(adresa.rfind(':') + 1)));
  const Ascultator a = cineAscultaLaAgent(port);
  if (a.cine == Ascultator::Cine::Altul && a.exe.empty()) {
    // Whose process holds the port is not for every user to see.
    d.administrator("agentul",
                    "nu se poate afla cine ține portul " + std::to_string(port) + ": " + a.eroare);
  } else if (a.cine == Ascultator::Cine::Altul) {
    d.problema("agentul",
               "portul " + std::to_string(port) +
                   " e ținut de alt program: " + (a.exe.empty() ? a.eroare : a.exe),
               "opriți programul acela; agentul trebuie să asculte singur acolo");
  } else {
    d.problema("agentul", "nu răspunde la " + adresa,
               "porniți agentul (" + std::string(kNumeAgent) + ") într-o sesiune de utilizator");
  }
  return s.Instalata;
}

// The manifest fetched into memory through the service's own client and checked as the cycle
// checks a download; nothing is stored.
std::optional<actualizare::Manifest> Manifestul(Diagnostic& d, mediuReal& m,
                                                const actualizare::Stare& s) {
  auto descarcat = m.DescarcaManifest();
  if (!descarcat) {
    d.problema("serverul de actualizări",
               "manifestul nu s-a putut descărca de la " + m.baza + ": " + descarcat.error().text(),
               "lăsați mașina să ajungă la server (proxy, firewall, DNS)");
    return std::nullopt;
  }
  auto man = actualizare::VerificaManifest(descarcat->octeti, descarcat->semnatura, m.dep.chei());
  if (man) {
    if (auto r = actualizare::VerificaSecventa(*man, s.SeqMaxim); !r)
      man = platforma::Esec(r.error());
  }
  if (!man) {
    d.problema("manifestul", man.error().text(),
               "publicați un manifest semnat cu o cheie a programului, cu un seq mai mare");
    return std::nullopt;
  }
  d.ok("serverul de actualizări", m.baza + ": manifest semnat, seq " + std::to_string(man->Seq));
  return std::move(*man);
}

// A package in its slot: checked as the cycle checks it, or named as the next download.
void Pachetul(Diagnostic& d, const std::string& dir, const std::string& ce,
              const std::string& versiune, const actualizare::Pachet& p) {
  const std::string cale = actualizare::calePachet(dir, versiune, p);
  if (cale.empty()) {
    return d.problema(ce, "numele pachetului nu poate fi folosit: " + p.Cale,
                      "publicați pachetul sub un nume de fișier obișnuit");
  }
  auto r = actualizare::VerificaPachet(cale, p);
  if (!r && r.error().este(Fel::Negasit)) {
    return d.ok(ce, versiune + " nu e descărcat încă; se descarcă " + p.Cale);
  }
  if (r) r = d.dep.semnatura(cale);
  if (!r) {
    return d.esec(ce, Eroare::Inveleste(cale + ": ", r.error()),
                  "ciclul îl șterge și îl descarcă din nou; dacă se repetă, publicați din nou "
                  "pachetul");
  }
  d.ok(ce, cale + ": mărime, SHA-256 și editor bune");
}

void TintaSiPachetele(Diagnostic& d, const std::string& dir, mediuReal& m,
                      const actualizare::Manifest& man, const actualizare::Stare& s,
                      const std::string& instalata) {
  const auto [tintaBrk, canal] = m.TintaBrokerului();
  // The cycle's own choice, stages and spread included, from the state as it stands; nothing is
  // written, not even the machine's kept value.
  actualizare::Stare cuInstalata = s;
  cuInstalata.Instalata = instalata;
  const platforma::Timp acum = platforma::Timp::Acum();
  const actualizare::Alegere a = actualizare::AlegeTintaCiclului(
      man, cuInstalata, tintaBrk, canal, IdentitateaMasinii(dir, false), acum, s.La);
  const std::string& tinta = a.Tinta;
  if (tinta.empty()) {
    d.ok("ținta", "niciuna: " + a.Motiv);
  } else {
    d.ok("ținta", tinta + ": " + (a.Amanare.empty() ? a.Motiv : a.Motiv + "; " + a.Amanare));
    if (actualizare::PachetRefuzatSub(s, man.Seq)) {
      d.problema("reîncercările",
                 "pachetul " + tinta + " a fost refuzat sub seq " + std::to_string(man.Seq) + ": " +
                     s.Motiv,
                 "publicați din nou pachetul sub un manifest cu seq nou");
    } else if (const auto [poate, de] = s.PoateIncerca(tinta, acum); !poate) {
      d.problema("reîncercările", tinta + ": " + de,
                 "așteptați sfârșitul reținerii sau publicați o versiune mai nouă");
    } else {
      d.ok("reîncercările", tinta + " se poate încerca acum");
    }
    Pachetul(d, dir, "pachetul țintei", tinta, man.Versiuni.at(tinta).Windows);
  }
  if (const auto it = man.Versiuni.find(instalata);
      it != man.Versiuni.end() && tinta != instalata) {
    Pachetul(d, dir, "pachetul de întoarcere", instalata, it->second.Windows);
  }
}

}  // namespace

int diagnosticCuvant(const std::string& dir, const std::vector<std::string>& argumente,
                     std::ostream& out, std::ostream& err, const Dependinte& dep) {
  if (!argumente.empty()) {
    err << "utilizare: vidovurodore diagnostic\n";
    return 2;
  }
  Diagnostic d(out, dep);
  Serviciul(d, dir);
  Folderele(d, dir);

  actualizare::Stare s;
  if (auto citita = actualizare::CitesteStarea(platforma::Alatura(dir, "stare.json"))) {
    s = std::move(*citita);
    d.ok("starea", "se citește");
  } else {
    d.esec("starea", citita.error(), "puneți la loc stare.json dintr-o copie bună sau ștergeți-l");
  }
  const std::string instalata = Agentul(d, s);

  mediuReal m = mediuNou(dir, dep);
  if (const auto man = Manifestul(d, m, s)) TintaSiPachetele(d, dir, m, *man, s, instalata);
  return d.bun() ? 0 : 1;
}

}  // namespace vidovurodore
