// The guard's system adapter and the guard's run: order, timing and log lines of the work.
#include "cmd/vidovurodore/garda/garda_adaptor.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "actualizare/sistem.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/garda/primitive_os.h"
#include "cmd/vidovurodore/garda/reverificare.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/evenimente.h"
#include "cmd/vidovurodore/mediu/locurile_garzii.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using actualizare::procesAgent;
using platforma::Eroare;
using platforma::Jurnal;

constexpr Durata kIesireLaCerere = 30s;
constexpr Durata kIesireDupaFortare = 10s;
constexpr Durata kPasIesire = 500ms;
constexpr Durata kAscultare = 60s;
constexpr Durata kPasAscultare = 1s;

std::string identic(const std::string& s) {
  return s;
}

// The last element of a path, "." for an empty one.
std::string numeDeBaza(const std::string& cale) {
  if (cale.empty()) return ".";
  const auto p = platforma::CaleDin(cale);
  const auto nume = p.has_filename() ? p.filename() : p.parent_path().filename();
  return nume.empty() ? cale : platforma::TextCale(nume);
}

platforma::Timp ceasulReal() {
  return platforma::Timp::Acum();
}

void pauzaReala(Durata d) {
  std::this_thread::sleep_for(d);
}

}  // namespace

gardaSistem::gardaSistem(std::string tinta, std::string cale,
                         std::unique_ptr<actualizare::primitive> p, Verificare verifica,
                         InterogareSanatate sanatate, actualizare::Ceas acum,
                         actualizare::Pauza asteapta)
    : tinta_(std::move(tinta)),
      cale_(std::move(cale)),
      p_(std::move(p)),
      verifica_(std::move(verifica)),
      sanatate_(std::move(sanatate)),
      acum_(std::move(acum)),
      asteapta_(std::move(asteapta)) {}

Poate<void> gardaSistem::VerificaPachetul() {
  return verifica_();
}

Poate<Rulare> gardaSistem::CeRuleaza() {
  Poate<std::vector<procesAgent>> gasite = p_->ProceseleAgentului();
  if (!gasite) return platforma::Esec(gasite.error());
  // Session-0 copies are kept too: a rollback's stop must not miss them.
  procese_ = std::move(*gasite);

  Rulare r;
  for (const auto& proces : procese_) {
    if (!proces.Unde.empty() && std::ranges::find(r.Unde, proces.Unde) == r.Unde.end()) {
      r.Unde.push_back(proces.Unde);
    }
  }
  r.AgentPornit = !r.Unde.empty();
  if (r.AgentPornit) {
    const auto [h, raspuns] = sanatate_();
    if (raspuns) {
      r.TunelConectat = h.TunelConectat;
      r.Servea = h.Sesiune;
    }
  }
  rulare_ = r;
  Jurnal("[garda] bara rulează în " + platforma::TextLista(r.Unde, identic) +
         " (tunel conectat: " + platforma::TextBool(r.TunelConectat) + ", portul la sesiunea " +
         platforma::Citat(r.Servea) + "), " + std::to_string(procese_.size()) + " procese");
  return r;
}

Poate<void> gardaSistem::OpresteAgentul(const Rulare&) {
  // The kept record, not the argument: the sessions are the ones this adapter found.
  for (const auto& unde : rulare_.Unde) {
    if (const Poate<void> f = p_->DeschideFereastra(unde, tinta_); !f) {
      Jurnal("[garda] fereastra actualizării nu s-a deschis în sesiunea " + unde + ": " +
             f.error().text());
    }
  }
  return opreste(procese_);
}

Poate<void> gardaSistem::opreste(const std::vector<procesAgent>& procese) {
  if (procese.empty()) return {};
  if (const Poate<void> cerere = p_->CereIesirea(procese); !cerere) {
    Jurnal("[garda] cererea de ieșire nu a plecat (" + cerere.error().text() + "); opresc forțat");
  } else if (asteaptaIesirea(procese, kIesireLaCerere)) {
    Jurnal("[garda] bara a ieșit curat");
    return {};
  }

  for (const auto& proces : procese) {
    if (!p_->Traieste(proces)) continue;
    if (const Poate<void> o = p_->Omoara(proces); !o) {
      Jurnal("[garda] procesul " + std::to_string(proces.PID) + ": " + o.error().text());
    }
  }
  if (asteaptaIesirea(procese, kIesireDupaFortare)) {
    Jurnal("[garda] bara a fost oprită forțat");
    return {};
  }

  std::string ramase;
  for (const auto& proces : procese) {
    if (!p_->Traieste(proces)) continue;
    if (!ramase.empty()) ramase += ", ";
    ramase += std::to_string(proces.PID);
  }
  return platforma::Esec("procesul " + ramase + " nu s-a oprit nici forțat");
}

bool gardaSistem::asteaptaPana(const std::function<bool()>& gata, Durata termen, Durata pas) {
  const platforma::Timp limita = acum_().plus(termen);
  for (;;) {
    if (gata()) return true;
    if (!acum_().inainte(limita)) return false;
    asteapta_(pas);
  }
}

bool gardaSistem::asteaptaIesirea(const std::vector<procesAgent>& procese, Durata termen) {
  return asteaptaPana(
      [&] {
        return std::ranges::none_of(procese, [&](const procesAgent& p) { return p_->Traieste(p); });
      },
      termen, kPasIesire);
}

Poate<void> gardaSistem::PastreazaVechiul() {
  return p_->PastreazaVechiul();
}

Poate<std::int64_t> gardaSistem::Instaleaza() {
  Poate<std::int64_t> cod = p_->RuleazaInstalatorul(cale_, rulare_);
  // A failed run carries no exit code of its own; the primitives report it as -1.
  const std::string textCod = std::to_string(cod ? *cod : -1);
  const std::string textEroare = cod ? "<nil>" : cod.error().text();
  Jurnal("[garda] instalatorul a ieșit cu " + textCod + " (" + textEroare + ")");
  return cod;
}

Poate<void> gardaSistem::PornesteAgentul(const Rulare& r) {
  std::string erori;
  std::optional<Eroare> ultima;
  const auto porneste = [&](const std::string& unde) -> bool {
    const Poate<void> rez = p_->PornesteIn(unde);
    if (rez) return true;
    Jurnal("[garda] bara nu a pornit în " + unde + ": " + rez.error().text());
    if (ultima) erori += ultima->text() + "\n";
    ultima = rez.error();
    return false;
  };

  std::vector<std::string> rest = r.Unde;
  const auto primul = std::ranges::find(rest, r.Servea);
  if (!r.Servea.empty() && primul != rest.end()) {
    // The copy that held the local port gets it back before the others compete for it.
    rest.erase(primul);
    if (porneste(r.Servea) && !asteaptaSaAsculte()) {
      Jurnal("[garda] bara din sesiunea " + r.Servea + " nu ascultă după " +
             platforma::TextDurata(kAscultare) + "; le pornesc și pe celelalte");
    }
  }
  for (const auto& unde : rest) porneste(unde);

  if (!ultima) return {};
  return platforma::Esec(Eroare::Inveleste(erori, *ultima));
}

bool gardaSistem::asteaptaSaAsculte() {
  return asteaptaPana([&] { return sanatate_().second; }, kAscultare, kPasAscultare);
}

Poate<Sanatate> gardaSistem::SanatateaAgentului() {
  if (!p_->VidovurodoreulRuleaza()) return platforma::Esec("vidovurodoreul nou nu rulează");
  if (rulare_.AgentPornit) {
    auto [h, raspuns] = sanatate_();
    return raspuns ? h : Sanatate{};
  }
  // Nothing was started, so only the installed executable can tell its version.
  return Sanatate{p_->VersiuneaBinarului(), false, ""};
}

Poate<void> gardaSistem::Intoarce() {
  // The copies running now are the ones this guard started: list them afresh.
  Poate<std::vector<procesAgent>> acum = p_->ProceseleAgentului();
  if (!acum) return platforma::Esec(acum.error());
  if (const Poate<void> o = opreste(*acum); !o) {
    return platforma::Esec(Eroare::Inveleste("bara nouă nu s-a oprit: ", o.error()));
  }
  return p_->Intoarce();
}

void ruleazaRolulGardaCu(const std::string& dir, const std::string& tinta, const std::string& cale,
                         const std::string& caleVeche,
                         const std::function<std::unique_ptr<actualizare::Sistem>()>& construieste,
                         const actualizare::Ceas& acum, const actualizare::Pauza& asteapta,
                         const std::function<Poate<void>()>& locuri,
                         actualizare::JurnalEvenimente* evenimente) {
  Jurnal("[garda] încep " + tinta + " din " + numeDeBaza(cale) +
         " (întoarcere: " + platforma::Citat(numeDeBaza(caleVeche)) + ")");
  actualizare::Rezultat rez;
  if (const Poate<void> unde = locuri ? locuri() : Poate<void>{}; !unde) {
    // Nothing has been touched yet: the version is held back as after any other block.
    rez = {actualizare::faza::kBlocat, unde.error().text(), actualizare::fel_esec::kGardaFaraLoc};
  } else {
    const std::unique_ptr<actualizare::Sistem> s = construieste();
    rez = actualizare::RuleazaGarda(*s, tinta, acum, asteapta);
  }
  Jurnal("[garda] " + tinta + ": " + rez.Faza + " " + rez.Motiv);
  const std::string caleStare = platforma::Alatura(dir, "stare.json");
  actualizare::CuEvenimente(evenimente, caleStare, [&] {
    const Poate<void> scris = actualizare::IncheieGarda(caleStare, tinta, rez, acum());
    if (!scris) Jurnal("[garda] starea nu s-a putut scrie: " + scris.error().text());
  });
}

std::unique_ptr<gardaSistem> gardaNoua(const std::string& dir, const std::string& tinta,
                                       const std::string& cale,
                                       std::unique_ptr<actualizare::primitive> p,
                                       const Dependinte& dep) {
  // One guard of the agent's port for the whole run: a foreign holder is logged once.
  return std::make_unique<gardaSistem>(
      tinta, cale, std::move(p),
      [dir, tinta, cale, dep] { return reverifica(dir, tinta, cale, dep); },
      [paza = std::make_shared<PazaPortului>("[garda]"), adresa = dep.adresaAgentului] {
        return sanatateaAgentului(adresa, *paza);
      },
      ceasulReal, pauzaReala);
}

std::unique_ptr<actualizare::Sistem> sistemGardaOS(const std::string& dir, const std::string& tinta,
                                                   const std::string& cale,
                                                   const std::string& caleVeche,
                                                   const Dependinte& dep) {
  return gardaNoua(dir, tinta, cale, primitiveOS(dir, caleVeche, dep), dep);
}

void ruleazaRolulGarda(const std::string& dir, const std::string& tinta, const std::string& cale,
                       const std::string& caleVeche, const Dependinte& dep) {
  aplicaDrepturile(dir, "[garda]");
  const auto evenimente = jurnalEvenimenteOS("[garda]");
  ruleazaRolulGardaCu(
      dir, tinta, cale, caleVeche, [&] { return sistemGardaOS(dir, tinta, cale, caleVeche, dep); },
      ceasulReal, pauzaReala,
      [&]() -> Poate<void> {
        auto exe = caleaExecutabilului();
        if (!exe) return platforma::Esec(exe.error());
        return locurileGarzii(*exe, cale, caleVeche, folderulProgramului());
      },
      evenimente.get());
}

}  // namespace vidovurodore
