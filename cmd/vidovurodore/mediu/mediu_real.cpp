// The cycle's environment: agent queries, downloads, the publisher check and the guard's start.
#include "cmd/vidovurodore/mediu/mediu_real.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sstream>
#include <vector>

#include "actualizare/liber.h"
#include "actualizare/tipare.h"
#include "cmd/vidovurodore/mediu/identitate.h"
#include "cmd/vidovurodore/mediu/locurile_garzii.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"

namespace vidovurodore {

namespace fs = std::filesystem;
using actualizare::Pachet;
using platforma::Camp;
using platforma::CititorJson;
using platforma::Esec;
using platforma::Json;

namespace {}  // namespace

void RaspunsActivitate::citeste(CititorJson& c, const Json& o) {
  c.text(Camp(o, "version"), "version", version);
  c.intreg(Camp(o, "ocupat"), "ocupat", ocupat);
  c.intreg(Camp(o, "ultima_cerere_la"), "ultima_cerere_la", ultimaCerereLa);
  c.boolean(Camp(o, "fereastra_deschisa"), "fereastra_deschisa", fereastraDeschisa);
}

void RaspunsSanatate::citeste(CititorJson& c, const Json& o) {
  c.text(Camp(o, "version"), "version", version);
  c.boolean(Camp(o, "broker_conectat"), "broker_conectat", brokerConectat);
  c.text(Camp(o, "sesiune"), "sesiune", sesiune);
}

void RaspunsActualizare::citeste(CititorJson& c, const Json& o) {
  c.text(Camp(o, "tinta"), "tinta", tinta);
  c.text(Camp(o, "canal"), "canal", canal);
}

namespace detaliu {

std::optional<Json> JsonDeLaAgent(const std::string& adresa, Durata limita) {
  // The agent is on loopback: a machine-wide proxy that does not exempt 127.0.0.1 would
  // otherwise get every question, and the agent's answers would never arrive.
  auto r = platforma::ClientHttp(limita, platforma::ClientHttp::Proxy::Niciunul)
               .Get(adresa, kPlafonAgent);
  if (!r || r->cod != 200) return std::nullopt;
  return JsonDinCorp(std::move(r->corp));
}

std::optional<Json> JsonDinCorp(std::string corp) {
  // One value from the first 65536 bytes, as a stream decoder reads it: what follows the
  // value is not looked at, and a value cut off by the cap does not decode.
  if (corp.size() > kPlafonAgent) corp.resize(kPlafonAgent);
  std::istringstream in(std::move(corp));
  Json j;
  try {
    in >> j;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return j;
}

std::pair<actualizare::Sanatate, bool> SanatateaDe(const std::string& local, Durata limita,
                                                   PazaPortului& paza) {
  if (!paza.admite(local)) return {actualizare::Sanatate{}, false};
  const auto j = JsonDeLaAgent(local + "/api/health", limita);
  RaspunsSanatate r;
  if (!j || !paza.admite(local) || !Decodeaza(*j, r) || r.version.empty())
    return {actualizare::Sanatate{}, false};
  return {actualizare::Sanatate{
              .Versiune = r.version, .TunelConectat = r.brokerConectat, .Sesiune = r.sesiune},
          true};
}

}  // namespace detaliu

mediuReal::mediuReal(std::string dir_, std::string baza_, Durata limitaWeb, Durata limitaAgent_)
    : dir(std::move(dir_)), baza(std::move(baza_)), web(limitaWeb), limitaAgent(limitaAgent_) {}

mediuReal mediuNou(const std::string& dir, const Dependinte& dep) {
  mediuReal m(dir);
  m.dep = dep;
  return m;
}

namespace {

// "<what>: <status>"; a busy server's answer (429, 503) is marked, with its Retry-After, so that
// the cycle leaves the server alone for as long as it asked.
platforma::Eroare EroareServer(const std::string& ce, const platforma::RaspunsHttp& r) {
  if (r.cod != 429 && r.cod != 503) return platforma::Eroare(ce + ": " + r.stare);
  platforma::Eroare e(ce + ": " + r.stare, platforma::Fel::ServerOcupat);
  e.cuDetaliu(r.reiaDupa);
  return e;
}

}  // namespace

Poate<void> mediuReal::Descarca(const Pachet& p, const std::string& dest) {
  auto r = DescarcaDeLa(p, dest, 0);
  if (!r) return Esec(r.error());
  return {};
}

Poate<bool> mediuReal::DescarcaDeLa(const Pachet& p, const std::string& dest, std::int64_t de) {
  // --- Security-critical: only a version part that is a version text reaches the
  // server's path; the file name never does. ---
  const auto parti = platforma::Desparte(p.Cale, "/");
  if (parti.size() < 3 || parti[0] != "rudad-evorizo" ||
      !actualizare::reVersiune.potriveste(parti[1])) {
    return Esec("cale de pachet neașteptată: " + p.Cale);
  }
  const std::string versiune(parti[1]);
  // --- End of the security-critical stretch. ---
  // Born with the rules the data folder's walk gives a package: the walk after the download then
  // changes nothing, and the package's verdict is remembered from its first check. One made here
  // for a request that brings nothing goes again.
  const auto creat = CreeazaFisierPrivat(dest);
  if (!creat) return Esec(creat.error());
  const auto gol = [&] {
    std::error_code ec;
    if (*creat && std::filesystem::file_size(platforma::CaleDin(dest), ec) == 0 && !ec) {
      platforma::StergeFisier(dest);
    }
  };
  // The cap counts the whole file, the bytes of earlier cycles included.
  constexpr auto maxim = std::numeric_limits<std::int64_t>::max();
  const std::int64_t plafon = p.Octeti > maxim - kRezervaPachet
                                  ? maxim
                                  : std::max<std::int64_t>(0, p.Octeti + kRezervaPachet);
  const std::string adresa = baza + "/" + versiune + "/" + sistem;
  const auto cere = [&](std::int64_t dela) {
    return web.GetInFisierDeLa(adresa, dest, platforma::kMod600, static_cast<std::uint64_t>(plafon),
                               static_cast<std::uint64_t>(std::max<std::int64_t>(0, dela)));
  };
  auto r = cere(de);
  // A 206 that does not continue the file, or a range the server cannot serve: the whole
  // package again, in a request of its own.
  if (r && de > 0 && !r->adaugat && (r->cod == 206 || r->cod == 416)) r = cere(0);
  if (!r) {
    gol();
    return Esec(r.error());
  }
  if (r->cod != 200 && !r->adaugat) {
    gol();
    return Esec(EroareServer("pachetul " + versiune, *r));
  }
  return r->adaugat;
}

Poate<std::string> mediuReal::descarcaLimitat(const std::string& adresa,
                                              std::uint64_t plafon) const {
  auto r = web.Get(adresa, plafon);
  if (!r) return Esec(r.error());
  if (r->cod != 200) return Esec(EroareServer(adresa, *r));
  if (r->corp.size() > plafon) return Esec(adresa + ": raspuns prea mare");
  return std::move(r->corp);
}

std::string mediuReal::IdentificatorulMasinii() {
  return identificator ? *identificator : IdentitateaMasinii(dir, true);
}

Poate<actualizare::ManifestDescarcat> mediuReal::DescarcaManifest() {
  auto manifest = descarcaLimitat(baza + "/manifest.json", kPlafonManifest);
  if (!manifest) return Esec(manifest.error());
  auto semnatura = descarcaLimitat(baza + "/manifest.json.sig", kPlafonSemnatura);
  if (!semnatura) return Esec(semnatura.error());
  return actualizare::ManifestDescarcat{.octeti = std::move(*manifest),
                                        .semnatura = std::string(platforma::Curata(*semnatura))};
}

namespace {

// The guard's copy of `exe` at `copie`, in the data folder `dir`.
Poate<void> copiazaGarda(const std::string& dir, const std::string& exe, const std::string& copie) {
  platforma::StergeFisier(copie);
  if (platforma::Exista(copie)) {
    // A process that is not the system's own runs the copy (one started before the folder's
    // rules kept users out: RuleazaDin does not count it). Windows lets nobody delete or replace
    // a running program's file, but lets it be renamed: it goes aside into the data folder, out
    // of the guard's way, and a later start removes it once nothing runs it any more.
    const std::string nume = platforma::NumeFisier(copie);
    for (int n = 1; n <= 100; ++n) {
      const std::string deoparte = platforma::Alatura(dir, nume + ".inlocuit-" + std::to_string(n));
      platforma::StergeFisier(deoparte);
      if (platforma::Exista(deoparte)) continue;  // still run by someone
      if (auto r = platforma::Redenumeste(copie, deoparte); !r) return r;
      break;
    }
  }
  return platforma::CopiazaAtomic(exe, copie, platforma::kMod755);
}

}  // namespace

Poate<void> mediuReal::PornesteGarda(const std::string& tinta, const std::string& cale,
                                     const std::string& caleVeche) {
  auto exe = executabil.empty() ? caleaExecutabilului() : Poate<std::string>(executabil);
  if (!exe) return Esec(exe.error());
  const std::string garda = platforma::Alatura(dir, "garda");
  if (auto r = platforma::CreeazaDirector(garda, platforma::kMod755); !r) return r;
  // The guard runs from a copy: the service's own file may then be replaced by an installer.
  const std::string copie = platforma::Alatura(garda, platforma::NumeFisier(*exe));
  // A guard may outlast the 15 minutes that the cycle stands aside (installer, health and a
  // rollback take up to half an hour). One that still runs from the copy is left to finish:
  // no second guard goes to work beside it, Windows would not let its copy be replaced anyway,
  // and "instaleaza", just recorded, keeps the cycles away until the result it writes is in.
  if (RuleazaDin(copie)) {
    platforma::Jurnal("[actualizare] garda pornită mai devreme rulează încă din " + copie +
                      ": nu pornesc alta");
    return {};
  }
  // --- Security-critical: the guard runs as the system account from this folder, and Windows
  // loads the DLLs it imports from the program's own folder first, before any code of its own
  // runs. Nobody else may write the folder or replace it, and nothing but the copy, its side
  // file and the windows' folder may be in it. ---
  if (auto r = VerificaFolderul(garda); !r) return r;
  const std::string nume = platforma::NumeFisier(copie);
  for (const auto& strain : StraineIn(garda, {nume, platforma::CaleTemporara(nume), "fereastra"})) {
    if (auto r = StergeFaraLegaturi(platforma::Alatura(garda, strain)); !r) {
      return Esec(platforma::Eroare::Inveleste(
          "folderul gărzii păstrează " + strain + ", care nu e al programului: ", r.error()));
    }
  }
  if (auto r = copiazaGarda(dir, *exe, copie); !r) return r;
  // What the guard will check before it changes anything: a fault there would stop it midway.
  if (auto r = locurileGarzii(copie, cale, caleVeche, folderProgram); !r) return r;
  // --- End of the security-critical stretch. ---
  return dep.pornesteDetasat(copie, {"garda", tinta, cale, caleVeche});
}

actualizare::StareAgent detaliu::StareDin(const RaspunsActivitate& r) {
  if (r.version.empty()) return {};
  actualizare::StareAgent s;
  s.Ruleaza = true;
  s.Ocupat = r.ocupat;
  s.FereastraDeschisa = r.fereastraDeschisa;
  if (r.ultimaCerereLa > 0) {
    // A count past the year 9999 names no instant: it is taken as the last second of that
    // year, a request still to come, which keeps the agent from counting as idle.
    const std::int64_t sec = std::min(r.ultimaCerereLa, platforma::Timp::kUnixMaxim);
    s.UltimaCerereLa = platforma::Timp::DinUnix(sec, 0, platforma::DecalajLocal(sec));
  }
  return s;
}

actualizare::StareAgent mediuReal::StareAgentului() {
  RaspunsActivitate r;
  if (!cereLocal("/api/health", r)) return {};
  return detaliu::StareDin(r);
}

std::pair<std::string, std::string> mediuReal::TintaBrokerului() {
  RaspunsActualizare r;
  if (!cereLocal("/api/actualizare", r)) return {};
  return {r.tinta, r.canal};
}

Poate<void> mediuReal::VerificaSemnaturaSistemului(const std::string& cale) {
  return dep.semnatura(cale);
}

Poate<actualizare::Manifest> manifestulDinFolder(
    const std::string& dir, const std::vector<actualizare::CheiePublica>& chei) {
  auto octeti = platforma::CitesteFisier(platforma::Alatura(dir, "manifest.json"));
  if (!octeti) return Esec(octeti.error());
  auto semnatura = platforma::CitesteFisier(platforma::Alatura(dir, "manifest.json.sig"));
  if (!semnatura) return Esec(semnatura.error());
  return actualizare::VerificaManifest(*octeti, *semnatura, chei);
}

std::pair<actualizare::Sanatate, bool> sanatateaAgentului(const std::string& adresa,
                                                          PazaPortului& paza) {
  return detaliu::SanatateaDe(adresa, kLimitaAgent, paza);
}

}  // namespace vidovurodore
