// The update cycle.
#include "actualizare/ciclu.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "actualizare/alegere.h"
#include "actualizare/ceas_intors.h"
#include "actualizare/etape.h"
#include "actualizare/liber.h"
#include "actualizare/mediu.h"
#include "actualizare/nume_pachet.h"
#include "actualizare/tipare.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"

namespace actualizare {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The manifest is due 6 hours after the last download, lengthened by up to a tenth from the
// machine's place `loc` so that a fleet started together does not ask together; unset (never
// downloaded) means at once, since the unset instant lies before any `acum`.
Timp manifestDupa(const Timp& ultima, double loc) {
  if (ultima.zero()) return Timp();
  return ultima.plus(6h + std::chrono::duration_cast<platforma::Durata>(
                              std::chrono::duration<double, std::ratio<3600>>(0.6 * loc)));
}

// The last manifest download: the state's, or the service's own when later (a refused package's
// cycles write nothing, yet the 6-hour rule holds there too).
Timp UltimaDescarcare(const Stare& s, const RabdareServer* rabdare) {
  return rabdare && s.ManifestLa.inainte(rabdare->descarcatLa()) ? rabdare->descarcatLa()
                                                                 : s.ManifestLa;
}

// Stored manifest failures after which the stored copy serves until the next 6-hour turn: a
// manifest refused because a cache paired it with another's signature is asked again within
// minutes, a manifest that stays refused does not bring the fleet back every hour.
constexpr std::int64_t kReincercariManifest = 3;

// How old a manifest may be for a staged version to be downloaded, and to be installed: a pause or
// a withdrawal reaches the machine before it acts, at the cost of a manifest request or two for
// each machine the rollout reaches.
constexpr platforma::Durata kEtapaDescarcare = 1h;
constexpr platforma::Durata kEtapaInstalare = 15min;

using platforma::kMod644;
using platforma::kMod700;
using platforma::kMod755;

const Pachet& PachetulSistemului(Mediu& m, const IntrareVersiune& e) {
  return m.Sistem() == "mac" ? e.Mac : e.Windows;
}

// The two checks of a package, through the service's memory when the cycle has one.
Poate<void> VerificaPachetul(const Config& cfg, const std::string& cale, const Pachet& p) {
  return cfg.Memorie ? cfg.Memorie->VerificaPachet(cale, p) : VerificaPachet(cale, p);
}

Poate<void> VerificaSemnatura(Mediu& m, const Config& cfg, const std::string& cale,
                              const Pachet& p) {
  const auto verifica = [&m](const std::string& c) { return m.VerificaSemnaturaSistemului(c); };
  return cfg.Memorie ? cfg.Memorie->VerificaSemnatura(cale, p, verifica) : verifica(cale);
}

void Uita(const Config& cfg, const std::string& cale) {
  if (cfg.Memorie) cfg.Memorie->Uita(cale);
}

void Sterge(const Config& cfg, const std::string& cale) {
  platforma::StergeFisier(cale);
  Uita(cfg, cale);
}

// A package fetched into a slot that did not hold it: the download's error, or else the error of
// its size and SHA-256 check; neither when it is there.
struct Adus {
  std::optional<Eroare> descarcare;
  std::optional<Eroare> verificare;
};

Adus AduPachetul(Mediu& m, const Config& cfg, const Pachet& p, const std::string& dest) {
  Uita(cfg, dest);
  auto d = descarca(m, p, dest);
  if (!d) return {d.error(), std::nullopt};
  auto v = VerificaPachetul(cfg, dest, p);
  if (!v && d->dinBucati) {
    // Pieces of several requests that do not make the package (the server's file may have
    // changed between them): fetched once more, from the first byte, before any refusal, which
    // would hold the target until the next manifest.
    Sterge(cfg, dest);
    d = descarca(m, p, dest, true);
    if (!d) return {d.error(), std::nullopt};
    v = VerificaPachetul(cfg, dest, p);
  }
  if (!v) return {std::nullopt, v.error()};
  return {};
}

class Cicl {
 public:
  Cicl(Mediu& m, const Config& cfg, const Timp& acum)
      : m_(m), cfg_(cfg), acum_(acum), caleStare_(platforma::Alatura(cfg.Director, "stare.json")) {}

  void ruleaza();

 private:
  // Each step below returns false when the cycle ends there, having recorded what it must.
  bool citesteStarea();
  // The target for this cycle; empty when there is none (recorded).
  std::string alegeTinta(const Manifest& man, const std::string& tintaBrk,
                         const std::string& canal);
  // Whether the target may be tried now.
  bool poateIncerca(const Manifest& man, const std::string& tinta);
  // Whether a package may be downloaded now; else records why not.
  bool descarcareaPermisa();
  // When `tinta` is held by stages and `man` was accepted more than `vechime` ago, downloads the
  // manifest again into `man`; false when the cycle ends there (a failure, or the fresh copy
  // chooses otherwise: recorded, or left to the next cycle).
  bool confirmaEtapa(Manifest& man, const std::string& tinta, const std::string& tintaBrk,
                     const std::string& canal, platforma::Durata vechime);
  // The target's package at `dest`, downloaded unless `peDisc` (its size and SHA-256 already
  // checked there), and its publisher checked.
  bool pregatestePachetul(const Manifest& man, const Pachet& p, const std::string& dest,
                          bool peDisc);
  // Whether the agent is idle; else records the wait.
  bool agentulLiber();
  void pornesteGarda(const std::string& tinta, const std::string& dest,
                     const std::string& caleVeche);

  void inregistreaza() {
    s_.La = acum_;
    // A reason kept as it was read keeps its kind; any other reason carries the kind set with it,
    // or none.
    if (s_.FelEsec.empty() && !motivCitit_.empty() && s_.Motiv == motivCitit_) {
      s_.FelEsec = felCitit_;
    }
    if (cfg_.Rabdare) cfg_.Rabdare->Pastreaza(s_, acum_);
    if (auto r = ScrieStarea(caleStare_, s_); !r) {
      platforma::Jurnal("[actualizare] starea nu s-a putut scrie: " + r.error().text());
    }
  }

  Mediu& m_;
  const Config& cfg_;
  const Timp acum_;
  const std::string caleStare_;
  Stare s_;
  // The reason and its kind as read, before this cycle set its own.
  std::string motivCitit_;
  std::string felCitit_;
  // The state's last write before this cycle.
  Timp ultimulCiclu_;
};

void Cicl::ruleaza() {
  if (!citesteStarea()) return;
  if (cfg_.Rabdare) cfg_.Rabdare->Preia(s_, acum_);
  if (NuCredeViitorul(s_, acum_)) {
    platforma::Jurnal(
        "[actualizare] stare.json are timpi de după ceasul de acum (ceasul a fost dat înapoi): îi "
        "socotesc de acum");
    inregistreaza();
  }
  ultimulCiclu_ = s_.La;

  // The guard started by an earlier cycle is at work and will write the state itself.
  if (s_.Faza == faza::kInstaleaza && acum_.minus(s_.La) < 15min) return;

  if (cfg_.VersiuneInstalata) {
    const std::string v = cfg_.VersiuneInstalata();
    if (!v.empty() && v != s_.Instalata) s_.Instalata = v;
  }
  const auto [tintaBrk, canal] = m_.TintaBrokerului();

  auto man = manifestul(m_, cfg_, s_, tintaBrk, acum_);
  if (!man) {
    s_.Motiv = man.error().text();
    return inregistreaza();
  }

  const std::string tinta = alegeTinta(*man, tintaBrk, canal);
  if (tinta.empty() || !poateIncerca(*man, tinta)) return;

  // A copy: the manifest may be replaced before the guard starts.
  const Pachet p = PachetulSistemului(m_, man->Versiuni.at(tinta));
  const std::string dest = calePachet(cfg_.Director, tinta, p);
  if (dest.empty()) {
    refuza(s_, dest, man->Seq, Eroare("numele pachetului nu poate fi folosit: " + p.Cale));
    inregistreaza();
    return;
  }
  // The copy's age matters only before a step that acts on it: a download that will happen
  // here, and the guard's start below; a package already checked waits without asking.
  const bool peDisc = VerificaPachetul(cfg_, dest, p).has_value();
  if (!peDisc &&
      (!descarcareaPermisa() || !confirmaEtapa(*man, tinta, tintaBrk, canal, kEtapaDescarcare))) {
    return;
  }
  if (!pregatestePachetul(*man, p, dest, peDisc)) return;

  const std::string caleVeche = pachetDeIntoarcere(m_, cfg_, *man, s_, acum_);
  if (!agentulLiber()) return;
  if (!confirmaEtapa(*man, tinta, tintaBrk, canal, kEtapaInstalare)) return;
  pornesteGarda(tinta, dest, caleVeche);
}

bool Cicl::citesteStarea() {
  auto citita = CitesteStarea(caleStare_);
  if (!citita) {
    platforma::Jurnal("[actualizare] " + citita.error().text());
    return false;
  }
  s_ = std::move(*citita);
  motivCitit_ = s_.Motiv;
  felCitit_ = std::exchange(s_.FelEsec, std::string());
  return true;
}

std::string Cicl::alegeTinta(const Manifest& man, const std::string& tintaBrk,
                             const std::string& canal) {
  const Alegere a = AlegeTintaCiclului(man, s_, tintaBrk, canal, m_.IdentificatorulMasinii(), acum_,
                                       ultimulCiclu_);
  if (a.Tinta.empty()) {
    if (!s_.Faza.empty() && s_.Faza != faza::kReusit) {
      s_.Tinta.clear();
      s_.Faza.clear();
      s_.AsteaptaDeLa = Timp();
    }
    s_.ImprastierePanaLa = Timp();
    if (s_.Faza.empty() || !s_.TintaLipsa.empty() || a.Etapa) s_.Motiv = a.Motiv;
    inregistreaza();
    return "";
  }
  if (a.Tinta != s_.Tinta) {
    s_.Tinta = a.Tinta;
    s_.Faza.clear();
    s_.Motiv.clear();
    s_.AsteaptaDeLa = Timp();
  }
  s_.ImprastierePanaLa = a.ImprastierePanaLa;
  if (!a.Amanare.empty()) {
    s_.Motiv = a.Amanare;
    inregistreaza();
    return "";
  }
  return a.Tinta;
}

bool Cicl::poateIncerca(const Manifest& man, const std::string& tinta) {
  // A package refused under this manifest stays refused until another seq arrives;
  // nothing is written, not even what this cycle learned.
  if (PachetRefuzatSub(s_, man.Seq)) return false;

  if (const auto [ok, de] = s_.PoateIncerca(tinta, acum_); !ok) {
    s_.Motiv = de;
    inregistreaza();
    return false;
  }
  return true;
}

bool Cicl::confirmaEtapa(Manifest& man, const std::string& tinta, const std::string& tintaBrk,
                         const std::string& canal, platforma::Durata vechime) {
  if (EtapaCareTine(man, tinta, s_.Instalata, tinta == tintaBrk) == nullptr) return true;
  // A pause or a withdrawal signed since the stored copy came would reach this machine only with
  // the next manifest, up to 6 hours on, while the copy's share keeps growing. The service knows
  // when its copy was last accepted; a single cycle has only the state's last download, and a
  // service just started has neither, so it asks once.
  const Timp acceptat = cfg_.Rabdare ? cfg_.Rabdare->acceptatLa() : s_.ManifestLa;
  if (!acceptat.zero() && !(acum_.minus(acceptat) > vechime)) return true;
  auto proaspat = manifestul(m_, cfg_, s_, tintaBrk, acum_, true);
  if (!proaspat) {
    s_.Motiv = proaspat.error().text();
    inregistreaza();
    return false;
  }
  if (alegeTinta(*proaspat, tintaBrk, canal) != tinta || !poateIncerca(*proaspat, tinta)) {
    return false;
  }
  // Another package under the same version is fetched by the next cycle.
  const bool acelasi = PachetulSistemului(m_, proaspat->Versiuni.at(tinta)) ==
                       PachetulSistemului(m_, man.Versiuni.at(tinta));
  man = std::move(*proaspat);
  return acelasi;
}

bool Cicl::descarcareaPermisa() {
  if (!cfg_.Rabdare || cfg_.Rabdare->pachetLiber(acum_)) return true;
  s_.Faza = faza::kDescarca;
  // The reason of the failed download, which says when it is tried again, stays.
  if (!cfg_.Rabdare->serverLiber(acum_)) {
    s_.Motiv = "serverul de actualizări a cerut să nu fie întrebat până la " +
               cfg_.Rabdare->serverDupa().rfc3339();
  } else if (s_.Motiv.empty()) {
    s_.Motiv =
        "o descărcare de pachet a eșuat; reîncerc la " + cfg_.Rabdare->pachetDupa().rfc3339();
  }
  inregistreaza();
  return false;
}

bool Cicl::pregatestePachetul(const Manifest& man, const Pachet& p, const std::string& dest,
                              bool peDisc) {
  if (!peDisc) {
    s_.Faza = faza::kDescarca;
    inregistreaza();
    const Adus adus = AduPachetul(m_, cfg_, p, dest);
    if (adus.descarcare) {
      Sterge(cfg_, dest);
      s_.Faza = faza::kDescarca;
      s_.Motiv = "descărcarea a eșuat: " + adus.descarcare->text();
      if (cfg_.Rabdare) {
        cfg_.Rabdare->EsecPachet(*adus.descarcare, acum_, m_.IdentificatorulMasinii());
        s_.Motiv += "; reîncerc la " + cfg_.Rabdare->pachetDupa().rfc3339();
      }
      inregistreaza();
      return false;
    }
    if (cfg_.Rabdare) cfg_.Rabdare->ReusitaPachet();
    if (adus.verificare) {
      refuza(s_, dest, man.Seq, *adus.verificare);
      Uita(cfg_, dest);
      inregistreaza();
      return false;
    }
  }

  if (auto r = VerificaSemnatura(m_, cfg_, dest, p); !r) {
    refuza(s_, dest, man.Seq, Eroare::Inveleste("semnătura sistemului: ", r.error()));
    Uita(cfg_, dest);
    inregistreaza();
    return false;
  }
  return true;
}

bool Cicl::agentulLiber() {
  if (s_.AsteaptaDeLa.zero()) s_.AsteaptaDeLa = acum_;
  const auto [liber, de] = Liber(m_.StareAgentului(), acum_, s_.AsteaptaDeLa);
  if (liber) return true;
  s_.Faza = faza::kAsteaptaLiber;
  s_.Motiv = "aștept: " + de;
  inregistreaza();
  return false;
}

void Cicl::pornesteGarda(const std::string& tinta, const std::string& dest,
                         const std::string& caleVeche) {
  s_.Faza = faza::kInstaleaza;
  s_.Motiv.clear();
  inregistreaza();
  if (auto r = m_.PornesteGarda(tinta, dest, caleVeche); !r) {
    s_.Faza = faza::kBlocat;
    s_.Motiv = "garda nu a pornit: " + r.error().text();
    s_.FelEsec = fel_esec::kGardaNepornita;
    inregistreaza();
  }
}

}  // namespace

void Ciclu(Mediu& m, const Config& cfg, const Timp& acum) {
  Cicl(m, cfg, acum).ruleaza();
}

Poate<Manifest> manifestul(Mediu& m, const Config& cfg, Stare& s, const std::string& tintaBrk,
                           const Timp& acum, bool proaspat) {
  const std::vector<CheiePublica> chei = cfg.Chei.empty() ? CheiPublice() : cfg.Chei;
  const std::string caleM = platforma::Alatura(cfg.Director, "manifest.json");
  const std::string caleS = caleM + ".sig";

  RabdareServer* rabdare = cfg.Rabdare;
  const Timp ultima = UltimaDescarcare(s, rabdare);
  const bool semnalNou = !tintaBrk.empty() && tintaBrk != s.TintaCeruta &&
                         (tintaBrk != s.TintaLipsa || acum.minus(ultima) >= 5min);
  // A download refused since the last accepted one is asked again after its back-off, a few
  // times, before the stored copy serves out the 6 hours.
  const bool reincearca = rabdare && rabdare->esecuriManifest() > 0 &&
                          rabdare->esecuriManifest() <= kReincercariManifest;
  const bool cere = proaspat || reincearca ||
                    !manifestDupa(ultima, LocInterval(m.IdentificatorulMasinii())).dupa(acum);
  // While the server asked to be left alone, or failed downloads back off, the stored copy
  // serves; a broker's signal waits out only the server's own hold and 5 minutes.
  const bool tinut =
      rabdare && !rabdare->manifestLiber(acum) &&
      !(semnalNou && rabdare->serverLiber(acum) && acum.minus(rabdare->incercatLa()) >= 5min);
  if ((!semnalNou && !cere) || (tinut && !proaspat)) {
    auto octeti = platforma::CitesteFisier(caleM);
    auto semnatura = platforma::CitesteFisier(caleS);
    if (octeti && semnatura) {
      if (auto man = VerificaManifest(*octeti, *semnatura, chei)) return man;
    }
  }
  if (tinut) {
    const std::string de = rabdare->ultimaEroare().empty()
                               ? "serverul de actualizări a cerut să aștept"
                               : rabdare->ultimaEroare();
    if (rabdare->ultimaRefuzata()) s.FelEsec = fel_esec::kManifestRefuzat;
    return platforma::Esec(de + "; cer manifestul din nou la " + rabdare->manifestDupa().rfc3339());
  }

  // A failure is remembered, and says when the manifest is asked again.
  const auto esec = [&](const Eroare& e, bool descarcat) -> Poate<Manifest> {
    if (descarcat) s.FelEsec = fel_esec::kManifestRefuzat;
    if (!rabdare) return platforma::Esec(e);
    rabdare->EsecManifest(e, acum, m.IdentificatorulMasinii(), descarcat);
    return platforma::Esec(Eroare::Inveleste(
        "", e, "; cer manifestul din nou la " + rabdare->manifestDupa().rfc3339()));
  };
  auto descarcat = m.DescarcaManifest();
  if (!descarcat) {
    return esec(Eroare::Inveleste("manifestul nu s-a putut descărca: ", descarcat.error()), false);
  }
  s.ManifestLa = acum;
  auto man = VerificaManifest(descarcat->octeti, descarcat->semnatura, chei);
  if (!man) return esec(man.error(), true);
  if (auto r = VerificaSecventa(*man, s.SeqMaxim); !r) return esec(r.error(), true);
  if (rabdare) rabdare->ReusitaManifest(acum);
  s.SeqMaxim = man->Seq;
  if (platforma::CreeazaDirector(cfg.Director, kMod755)) {
    // A copy that cannot be written only means a download at the next cycle.
    (void)platforma::ScrieAtomic(caleM, descarcat->octeti, kMod644);
    (void)platforma::ScrieAtomic(caleS, descarcat->semnatura, kMod644);
  }
  if (tintaBrk.empty() || man->Versiuni.contains(tintaBrk)) {
    s.TintaCeruta = tintaBrk;
    s.TintaLipsa.clear();
  } else {
    s.TintaLipsa = tintaBrk;
  }
  return man;
}

bool PachetRefuzatSub(const Stare& s, std::uint64_t seq) {
  return s.Faza == faza::kRefuzat && s.RefuzatLaSeq == seq;
}

Timp UrmatorulManifest(const Stare& s, double loc) {
  return manifestDupa(s.ManifestLa, loc);
}

double LocInterval(const std::string& idMasina) {
  return LoculInFlota(kScopInterval, idMasina, "manifest");
}

void refuza(Stare& s, const std::string& dest, std::uint64_t seq, const Eroare& cauza) {
  if (!dest.empty()) {
    platforma::StergeFisier(dest);
    StergePartialul(dest);
  }
  s.Faza = faza::kRefuzat;
  s.Motiv = "pachet refuzat: " + cauza.text();
  s.RefuzatLaSeq = seq;
}

std::string pachetDeIntoarcere(Mediu& m, const Config& cfg, const Manifest& man, Stare& s,
                               const Timp& acum) {
  const auto it = man.Versiuni.find(s.Instalata);
  if (it == man.Versiuni.end() || m.Sistem() != "windows") return "";
  const Pachet& p = it->second.Windows;
  const std::string cale = calePachet(cfg.Director, s.Instalata, p);
  if (cale.empty()) return "";
  // A package that failed its checks under this manifest is not fetched again until the next,
  // as the target's; the installation goes ahead without it meanwhile.
  const bool refuzat = s.IntoarcereRefuzata == s.Instalata && s.IntoarcereRefuzataLaSeq == man.Seq;
  const auto refuza = [&] {
    Sterge(cfg, cale);
    s.IntoarcereRefuzata = s.Instalata;
    s.IntoarcereRefuzataLaSeq = man.Seq;
    return std::string();
  };
  if (!VerificaPachetul(cfg, cale, p)) {
    // Failed downloads back off as the target's do; a server that asked to be left alone is not
    // asked for it either.
    if (refuzat || (cfg.Rabdare && !cfg.Rabdare->pachetLiber(acum))) return "";
    const Adus adus = AduPachetul(m, cfg, p, cale);
    if (adus.descarcare) {
      if (cfg.Rabdare) cfg.Rabdare->EsecPachet(*adus.descarcare, acum, m.IdentificatorulMasinii());
      Sterge(cfg, cale);
      return "";
    }
    if (cfg.Rabdare) cfg.Rabdare->ReusitaPachet();
    if (adus.verificare) return refuza();
  }
  if (!VerificaSemnatura(m, cfg, cale, p)) return refuza();
  s.IntoarcereRefuzata.clear();
  s.IntoarcereRefuzataLaSeq = 0;
  return cale;
}

std::string calePachet(const std::string& director, const std::string& versiune, const Pachet& p) {
  // --- Security-critical: the slot must stay inside "descarcari". The manifest has
  // already refused ".." and foreign versions; what remains is the file name itself, which must
  // name one ordinary file on every platform. ---
  const auto slash = p.Cale.rfind('/');
  const std::string nume = slash == std::string::npos ? p.Cale : p.Cale.substr(slash + 1);
  if (!NumeDePachetFolosibil(nume) || !reVersiune.potriveste(versiune)) return "";
  return platforma::Alatura(
      platforma::Alatura(platforma::Alatura(director, "descarcari"), versiune), nume);
}

}  // namespace actualizare
