// The end-to-end harness: the parts that need no platform calls.
#include "tests/e2e/harness.h"

#include <httplib.h>

#include <filesystem>
#include <thread>

#include "platforma/cripto.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/suport/director_temporar.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platforma::Alatura;
using platforma::Esec;

namespace {

using platforma::kMod644;
using platforma::kMod755;
constexpr auto kPornire = 10s;

Poate<void> Copiaza(const std::string& din, const std::string& in) {
  std::error_code ec;
  fs::copy_file(platforma::CaleDin(din), platforma::CaleDin(in),
                fs::copy_options::overwrite_existing, ec);
  if (ec) return Esec(platforma::EroareFisier("copy " + din, in, ec));
  return {};
}

std::string CitesteSauGol(const std::string& cale) {
  auto t = platforma::CitesteFisier(cale);
  return t ? *t : "";
}

// Waits until the process has printed `semn` into `fisier`; an error with what it
// printed when it ends first or takes too long.
Poate<void> AsteaptaSemnul(Proces& p, const std::string& fisier, std::string_view semn,
                           std::string_view ce) {
  bool terminat = false;
  const bool gata = AsteaptaPanaCand(
      [&] {
        if (CitesteSauGol(fisier).find(semn) != std::string::npos) return true;
        terminat = !p.traieste();
        return terminat;
      },
      kPornire);
  if (gata && !terminat) return {};
  return Esec(std::string(ce) + (terminat ? " s-a oprit" : " nu a pornit la timp") + ": " +
              CitesteSauGol(fisier));
}

// The port after "127.0.0.1:" on the first line of `text` that holds `semn`; 0 when there is none.
int PortulDin(const std::string& text, std::string_view semn) {
  const std::size_t linie = text.find(semn);
  if (linie == std::string::npos) return 0;
  const std::string adresa = "127.0.0.1:";
  const std::size_t la = text.find(adresa, linie);
  if (la == std::string::npos || la > text.find('\n', linie)) return 0;
  int port = 0;
  for (std::size_t i = la + adresa.size(); i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    port = port * 10 + (text[i] - '0');
    if (port > 65535) return 0;
  }
  return port;
}

// A text in single quotes for the POSIX shell.
std::string CitatShell(std::string_view text) {
  std::string r = "'";
  for (const char c : text) {
    if (c == '\'') {
      r += "'\\''";
    } else {
      r += c;
    }
  }
  return r + "'";
}

}  // namespace

std::string DirectorulBuildului() {
  return E2E_DIR_BUILD;
}
std::string CaleaAgentuluiFals() {
  return E2E_AGENT;
}
std::string CaleaServerului() {
  return E2E_SERVER;
}
std::string CaleaVidovurodore() {
  return E2E_VIDOVURODORE;
}
std::string CaleaCheii(int nr) {
  return Alatura(Alatura(DirectorulBuildului(), "chei-test"),
                 "cheie" + std::to_string(nr) + ".pem");
}

Poate<Rezultat> Ruleaza(OptiuniProces o, std::chrono::milliseconds limita) {
  // Files rather than pipes: a detached grandchild that kept a pipe open would
  // otherwise hold the reader up until it ends.
  suport::DirectorTemporar tmp;
  o.iesire = tmp.sub("iesire");
  o.erori = tmp.sub("erori");
  auto p = Proces::Porneste(o);
  if (!p) return Esec(p.error());
  const auto cod = p->asteapta(limita);
  if (!cod) {
    p->omoara();
    return Esec(o.exe + " nu s-a terminat la timp; a scris: " + CitesteSauGol(o.iesire) +
                CitesteSauGol(o.erori));
  }
  return Rezultat{*cod, CitesteSauGol(o.iesire), CitesteSauGol(o.erori)};
}

Poate<Amprenta> AmprentaFisierului(const std::string& cale) {
  auto f = platforma::FisierCitire::Deschide(cale);
  if (!f) return Esec(f.error());
  platforma::Sha256 h;
  Amprenta a;
  std::vector<char> buf(65536);
  for (;;) {
    auto n = f->citeste(buf);
    if (!n) return Esec(n.error());
    if (*n == 0) break;
    h.adauga(std::string_view(buf.data(), *n));
    a.octeti += static_cast<std::int64_t>(*n);
  }
  auto d = h.termina();
  if (!d) return Esec(d.error());
  a.sha256 = platforma::Hex(*d);
  return a;
}

Poate<std::string> TextulManifestului(const ManifestDeTest& m) {
  if (m.versiuni.empty()) return Esec("manifestul de test nu are versiuni");
  platforma::JsonOrdonat versiuni = platforma::JsonOrdonat::object();
  for (const auto& v : m.versiuni) {
    auto a = AmprentaFisierului(v.pachet);
    if (!a) return Esec(a.error());
    const auto pachet = [&](const std::string& nume) {
      return platforma::JsonOrdonat{{"cale", "rudad-evorizo/" + v.versiune + "/" + nume},
                                    {"sha256", a->sha256},
                                    {"octeti", a->octeti}};
    };
    versiuni[v.versiune] = {{"publicat_la", m.emisLa},
                            {"note", "Versiunea " + v.versiune + "."},
                            {"windows", pachet(v.numeFisier)},
                            {"mac", pachet("agent.pkg")}};
    if (!v.etapa.empty()) versiuni[v.versiune]["etapa"] = platforma::JsonOrdonat::parse(v.etapa);
  }
  platforma::JsonOrdonat canale = platforma::JsonOrdonat::object();
  if (m.canale.empty()) canale["toti"] = m.versiuni.back().versiune;
  for (const auto& [canal, v] : m.canale) canale[canal] = v;
  const platforma::JsonOrdonat doc = {
      {"schema", 1},
      {"seq", m.seq},
      {"emis_la", m.emisLa},
      {"canale", canale},
      {"minim", m.minim.empty() ? m.versiuni.front().versiune : m.minim},
      {"retrase", m.retrase},
      {"versiuni", versiuni}};
  return doc.dump(2) + "\n";
}

Poate<void> PublicaManifestBrut(const std::string& folder, std::string_view octeti, int cheie) {
  auto semnatura = SemneazaCuCheiaDeTest(octeti, cheie);
  if (!semnatura) return Esec(semnatura.error());
  if (auto r = platforma::CreeazaDirector(folder, kMod755); !r) return r;
  if (auto r = platforma::ScrieFisier(Alatura(folder, "manifest.json"), octeti, kMod644); !r) {
    return r;
  }
  return platforma::ScrieFisier(Alatura(folder, "manifest.json.sig"), *semnatura + "\n", kMod644);
}

Poate<std::string> PublicaManifest(const std::string& folder, const ManifestDeTest& m) {
  auto text = TextulManifestului(m);
  if (!text) return text;
  for (const auto& v : m.versiuni) {
    const std::string dir = Alatura(folder, v.versiune);
    if (auto r = platforma::CreeazaDirector(dir, kMod755); !r) return Esec(r.error());
    if (auto r = Copiaza(v.pachet, Alatura(dir, "windows")); !r) return Esec(r.error());
  }
  if (auto r = PublicaManifestBrut(folder, *text, m.cheie); !r) return Esec(r.error());
  return text;
}

std::string PachetDin(const std::string& folder, const std::string& nume, const std::string& text,
                      const suport::Semnatar* semnatar) {
  const std::string sursa = Alatura(folder, "sursa-" + nume + ".sh");
  suport::ScrieFisierTest(sursa, text);
  const std::string pachet = Alatura(folder, nume + ".exe");
  if (semnatar) {
    suport::SemneazaScript(*semnatar, sursa, pachet);
  } else {
    fs::copy_file(platforma::CaleDin(sursa), platforma::CaleDin(pachet),
                  fs::copy_options::overwrite_existing);
  }
  return pachet;
}

std::string TextulInstalatorului(const std::string& folderProgram, std::string_view versiune,
                                 int cod) {
  const std::string v = CitatShell(versiune);
  return "#!/bin/sh\n"
         "cd " +
         CitatShell(folderProgram) +
         " || exit 97\n"
         "printf '%s\\n' " +
         v +
         " > versiune.txt || exit 98\n"
         "printf '%s\\n' " +
         CitatShell(std::string(versiune) + " ") +
         "\"$*\" >> instalari.txt\n"
         "exit " +
         std::to_string(cod) + "\n";
}

Poate<ServerActualizari> ServerActualizari::Porneste(std::string folder, int port) {
  if (auto r = platforma::CreeazaDirector(folder, kMod755); !r) return Esec(r.error());
  OptiuniProces o;
  o.exe = CaleaServerului();
  o.args = {folder, std::to_string(port)};
  o.iesire = Alatura(folder, "cereri.log");
  o.erori = Alatura(folder, "server.log");
  platforma::StergeFisier(o.iesire);
  platforma::StergeFisier(o.erori);
  auto p = Proces::Porneste(o);
  if (!p) return Esec(p.error());
  if (auto r = AsteaptaSemnul(*p, o.erori, "[server] servesc", "serverul de actualizari"); !r) {
    return Esec(r.error());
  }
  if (port == 0) port = PortulDin(CitesteSauGol(o.erori), "[server] servesc");
  if (port == 0) return Esec("serverul de actualizari nu si-a spus portul");
  return ServerActualizari(std::move(*p), std::move(folder), port);
}

std::string ServerActualizari::baza() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/descarca/rudad-evorizo";
}

std::vector<std::string> ServerActualizari::cereri() const {
  std::vector<std::string> linii;
  const std::string text = CitesteSauGol(Alatura(folder_, "cereri.log"));
  std::size_t inceput = 0;
  for (std::size_t sfarsit; (sfarsit = text.find('\n', inceput)) != std::string::npos;) {
    linii.push_back(text.substr(inceput, sfarsit - inceput));
    inceput = sfarsit + 1;
  }
  return linii;
}

Poate<void> ServerActualizari::control(std::string_view json) const {
  return platforma::ScrieFisier(Alatura(folder_, "control.json"), json, kMod644);
}

Poate<void> AgentFals::Instaleaza(const std::string& folderProgram, std::string_view versiune,
                                  std::string_view raspuns) {
  if (auto r = platforma::CreeazaDirector(folderProgram, kMod755); !r) return r;
  if (auto r = Copiaza(CaleaAgentuluiFals(), Alatura(folderProgram, "nubrisk-tray.exe")); !r) {
    return r;
  }
  const std::string v = std::string(versiune) + "\n";
  if (auto r = platforma::ScrieFisier(Alatura(folderProgram, "versiune.txt"), v, kMod644); !r) {
    return r;
  }
  return SchimbaRaspunsul(folderProgram, raspuns);
}

Poate<void> AgentFals::SchimbaRaspunsul(const std::string& folderProgram,
                                        std::string_view raspuns) {
  // Through a rename, so a request never reads a half-written file.
  const std::string cale = Alatura(folderProgram, "raspuns.json");
  if (auto r = platforma::ScrieFisier(cale + ".nou", raspuns, kMod644); !r) return r;
  return platforma::Redenumeste(cale + ".nou", cale);
}

Poate<AgentFals> AgentFals::Porneste(const std::string& folderProgram, int port,
                                     bool asteaptaPortul, std::optional<unsigned> uid) {
  OptiuniProces o;
  o.exe = Alatura(folderProgram, "nubrisk-tray.exe");
  o.dir = folderProgram;
  o.uid = uid;
  if (port != kPortAgent) o.mediu["NUBRISK_PORT"] = std::to_string(port);
  // One output file per copy started from this folder.
  for (int i = 1; o.iesire.empty() || platforma::Exista(o.iesire); ++i) {
    o.iesire = Alatura(folderProgram, "agent-" + std::to_string(i) + ".iesire");
  }
  o.erori = o.iesire;
  auto p = Proces::Porneste(o);
  if (!p) return Esec(p.error());
  const std::string semn = asteaptaPortul ? "servesc pe" : "pornit";
  if (auto r = AsteaptaSemnul(*p, o.iesire, semn, "agentul fals"); !r) return Esec(r.error());
  if (asteaptaPortul && port == 0) {
    port = PortulDin(CitesteSauGol(o.iesire), "servesc pe");
    if (port == 0) return Esec("agentul fals nu si-a spus portul");
  }
  return AgentFals(std::move(*p), o.iesire, port);
}

std::string AgentFals::iesire() const {
  return CitesteSauGol(fisierIesire_);
}

RaspunsHttp Get(int port, const std::string& cale, std::chrono::milliseconds limita) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(limita);
  c.set_read_timeout(limita);
  RaspunsHttp r;
  auto rez = c.Get(cale, [&](const char* d, std::size_t n) {
    r.corp.append(d, n);
    return true;
  });
  if (rez) r.stare = rez->status;
  return r;
}

SanatateAgent SanatateaAgentului(std::chrono::milliseconds limita) {
  const RaspunsHttp r = Get(kPortAgent, "/api/health", limita);
  const auto j = platforma::ParseazaJson(r.corp);
  if (r.stare != 200 || !j || !j->is_object()) return {};
  return {j->value("version", ""), j->value("sesiune", "")};
}

}  // namespace e2e
