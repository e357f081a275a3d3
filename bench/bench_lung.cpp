// The long run, in both builds (the Windows one under Wine): the service's loop of real cycles in
// a process of its own, at a short period, for thousands of cycles that take turns at what a
// machine meets, and what that process holds after cycle 100 and at the end.
//   bench_lung [--mic]           stages the fakes, runs the loop, prints the table's row; --mic
//                                runs a short loop for the test command and fails when a count
//                                of handles, descriptors or threads differs at its end
//   bench_lung bucla <setari>    the measured process: the loop, with the settings (JSON) that
//                                the first form wrote
// Before each cycle the measured process writes the state file and the stored manifest that its
// situation starts from and points the cycle at the agent and the server of that situation: the
// only work it does besides the cycles. No guard is ever started.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "actualizare/ciclu.h"
#include "actualizare/manifest.h"
#include "actualizare/stare.h"
#include "bench/lung.h"
#include "bench/tabel.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/timp.h"
#include "tests/e2e/harness.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace {

using namespace std::chrono_literals;
using platforma::Alatura;
using platforma::Json;

// The cycles of a full run: at least 2,000, ending at the same situation as cycle 100, so that the
// two reports find the process at the same point of its turns.
constexpr int kCicluri = 2004;
constexpr int kRaportLa = 100;
// The short run of the test command: two whole turns first, then three more.
constexpr int kCicluriMic = 35;
constexpr int kRaportLaMic = 14;
constexpr int kPerioadaMs = 20;

enum class Agent { Nou, Vechi, Tacut };
enum class Server { Bun, Oprit, PachetRau, ManifestRau };

// One situation a machine meets, as the cycle starts it.
struct Situatie {
  const char* nume;
  Agent agent;         // the 2.0.15 copy (nothing to do), the busy 2.0.14 copy, or none answering
  Server server;       // the update server the cycle asks
  bool manifestVechi;  // the stored manifest is 7 hours old: a download is due
  const char* instalata;
};

const Situatie kSituatii[] = {
    {"nothing to do", Agent::Nou, Server::Bun, false, "2.0.15"},
    {"agent busy", Agent::Vechi, Server::Bun, false, "2.0.14"},
    {"agent silent", Agent::Tacut, Server::Bun, false, "2.0.15"},
    {"server down", Agent::Nou, Server::Oprit, true, "2.0.15"},
    {"manifest refused", Agent::Nou, Server::ManifestRau, true, "2.0.15"},
    {"package downloaded and refused", Agent::Vechi, Server::PachetRau, true, "2.0.14"},
    {"the 6-hour manifest download", Agent::Nou, Server::Bun, true, "2.0.15"},
};
constexpr int kNumarSituatii = sizeof kSituatii / sizeof kSituatii[0];

std::string Adresa(std::int64_t port) {
  return "http://127.0.0.1:" + std::to_string(port);
}

std::string Citeste(const std::string& cale) {
  auto r = platforma::CitesteFisier(cale);
  if (!r) throw std::runtime_error(r.error().text());
  return *r;
}

void Scrie(const std::string& cale, std::string_view octeti) {
  if (auto r = platforma::ScrieFisier(cale, octeti, platforma::kMod644); !r) {
    throw std::runtime_error(r.error().text());
  }
}

// The bytes of a log and its older generation.
long long OctetiJurnal(const std::string& dir) {
  long long n = 0;
  for (const char* nume : {"vidovurodore.log", "vidovurodore.log.1"}) {
    std::error_code ec;
    const auto m = std::filesystem::file_size(platforma::CaleDin(Alatura(dir, nume)), ec);
    if (!ec) n += static_cast<long long>(m);
  }
  return n;
}

// The measured process.
int Bucla(const std::string& caleSetari) {
  auto setari = platforma::ParseazaJson(Citeste(caleSetari));
  if (!setari) throw std::runtime_error(setari.error().text());
  const Json& s = *setari;
  const auto text = [&](const char* cheie) { return s.at(cheie).get<std::string>(); };
  const auto numar = [&](const char* cheie) { return s.at(cheie).get<std::int64_t>(); };
  const std::string dir = text("dir");
  const auto cicluri = numar("cicluri");
  const auto raportLa = numar("raport_la");
  const std::string manifest = Citeste(text("manifest"));
  const std::string semnatura = Citeste(text("semnatura"));
  const std::map<Agent, std::string> agenti = {{Agent::Nou, Adresa(numar("port_nou"))},
                                               {Agent::Vechi, Adresa(numar("port_vechi"))},
                                               {Agent::Tacut, Adresa(numar("port_inchis"))}};
  const std::map<Server, std::string> servere = {{Server::Bun, text("baza_buna")},
                                                 {Server::Oprit, text("baza_oprita")},
                                                 {Server::PachetRau, text("baza_pachet_rau")},
                                                 {Server::ManifestRau, text("baza_manifest_rau")}};

  // What the entry point hands the roles; a guard is never started here.
  vidovurodore::Dependinte dep;
  dep.semnatura = bench::lung::Semnatura(text("ca"));
  int garzi = 0;
  dep.pornesteDetasat = [&](const std::string&, const std::vector<std::string>&) {
    ++garzi;
    return platforma::Poate<void>(platforma::Esec("rularea lungă nu pornește garda"));
  };
  dep.chei = actualizare::CheiPublice;
  const auto inchideJurnalul = vidovurodore::pornesteJurnalul(dir);
  const std::string caleStare = Alatura(dir, "stare.json");

  std::int64_t facute = 0;
  vidovurodore::SemnalOprire stop;
  vidovurodore::buclaCu(
      [&] {
        const Situatie& si = kSituatii[facute % kNumarSituatii];
        actualizare::Stare st;
        st.Instalata = si.instalata;
        st.SeqMaxim = 1;
        const auto acum = platforma::Timp::Acum();
        st.ManifestLa = si.manifestVechi ? acum.plus(-7h) : acum;
        // A target already seen: after a manifest 7 hours old a new one would first wait its
        // spread, and the package is to be fetched in this very cycle.
        if (si.server == Server::PachetRau) st.Tinta = "2.0.16";
        if (auto r = actualizare::ScrieStarea(caleStare, st); !r) {
          throw std::runtime_error(r.error().text());
        }
        Scrie(Alatura(dir, "manifest.json"), manifest);
        Scrie(Alatura(dir, "manifest.json.sig"), semnatura);
        dep.adresaAgentului = agenti.at(si.agent);

        // One cycle as the cycle runner makes it, with this situation's update server.
        vidovurodore::farCadere([&] {
          vidovurodore::mediuReal m(dir, servere.at(si.server));
          m.dep = dep;
          const actualizare::Config cfg{dir, {}, [paza = m.paza, adresa = dep.adresaAgentului] {
                                          return vidovurodore::versiuneaInstalata(adresa, *paza);
                                        }};
          actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
        });

        if (facute < kNumarSituatii) {
          auto dupa = actualizare::CitesteStarea(caleStare);
          std::cout << "situatie|" << si.nume << "|" << (dupa ? dupa->Faza : "?") << "|"
                    << (dupa && dupa->ManifestLa != st.ManifestLa ? "descarcat" : "") << "|"
                    << (dupa ? dupa->Motiv : dupa.error().text()) << std::endl;
        }
        ++facute;
        if (facute == raportLa || facute == cicluri) {
          std::cout << "la|" << facute;
          for (const auto& [cheie, valoare] : bench::lung::Numaratori()) {
            std::cout << "|" << cheie << "=" << valoare;
          }
          std::cout << "|jurnal_octeti=" << OctetiJurnal(dir) << std::endl;
        }
        if (facute >= cicluri) stop.ridica();
      },
      stop, std::chrono::milliseconds(numar("perioada_ms")));
  inchideJurnalul();
  std::cout << "garzi|" << garzi << std::endl;
  return 0;
}

// A signed installer of about 256 KiB for `versiune`: a minimal image with bytes after it.
std::string Instalator(const std::string& folder, const std::string& versiune,
                       const suport::Semnatar& editor) {
  std::string octeti = suport::ImaginePeMinima(versiune);
  std::uint64_t x = std::hash<std::string>{}(versiune) | 1;
  while (octeti.size() < 256 * 1024) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    octeti.push_back(static_cast<char>(x));
  }
  const std::string nesemnat = Alatura(folder, "nesemnat-" + versiune + ".exe");
  Scrie(nesemnat, octeti);
  const std::string semnat = Alatura(folder, "setup-" + versiune + ".exe");
  suport::SemneazaPe(editor, nesemnat, semnat);
  return semnat;
}

template <class T>
T Sau(platforma::Poate<T> r) {
  if (!r) throw std::runtime_error(r.error().text());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// The "la|..." report of the measured process at cycle `la`.
std::map<std::string, long long> Raport(const std::vector<std::string>& linii, int la) {
  const std::string cap = "la|" + std::to_string(la) + "|";
  for (const auto& l : linii) {
    if (!l.starts_with(cap)) continue;
    std::map<std::string, long long> r;
    std::istringstream in(l.substr(cap.size()));
    for (std::string pereche; std::getline(in, pereche, '|');) {
      const auto egal = pereche.find('=');
      r[pereche.substr(0, egal)] = std::stoll(pereche.substr(egal + 1));
    }
    return r;
  }
  throw std::runtime_error("no report at cycle " + std::to_string(la));
}

// Each situation did what it stands for, the first time round.
void VerificaSituatiile(const std::vector<std::string>& linii) {
  const std::map<std::string, std::function<bool(const std::string&, bool, const std::string&)>>
      asteptat = {
          {"nothing to do", [](auto& f, bool d, auto&) { return f.empty() && !d; }},
          {"agent busy", [](auto& f, bool, auto&) { return f == "asteapta-liber"; }},
          {"agent silent", [](auto& f, bool d, auto&) { return f.empty() && !d; }},
          {"server down",
           [](auto&, bool, auto& m) { return m.starts_with("manifestul nu s-a putut descărca"); }},
          {"manifest refused",
           [](auto& f, bool d, auto& m) {
             return f.empty() && d && !m.empty() &&
                    !m.starts_with("manifestul nu s-a putut descărca");
           }},
          {"package downloaded and refused",
           [](auto& f, bool d, auto&) { return f == "refuzat" && d; }},
          {"the 6-hour manifest download", [](auto& f, bool d, auto&) { return f.empty() && d; }},
      };
  std::size_t vazute = 0;
  for (const auto& l : linii) {
    if (!l.starts_with("situatie|")) continue;
    std::vector<std::string> c;
    std::istringstream in(l);
    for (std::string camp; c.size() < 4 && std::getline(in, camp, '|');) c.push_back(camp);
    std::string motiv;
    std::getline(in, motiv);
    if (c.size() != 4 || !asteptat.contains(c[1]) ||
        !asteptat.at(c[1])(c[2], c[3] == "descarcat", motiv)) {
      throw std::runtime_error("a situation did not go as staged: " + l);
    }
    ++vazute;
  }
  if (vazute != asteptat.size()) throw std::runtime_error("not every situation ran");
}

std::string Numar(long long n) {
  return (n > 0 ? "+" : "") + std::to_string(n);
}

// Stages the fakes, runs the measured process and prints the row; false when a count grew in a
// short run.
bool Masoara(bool mic) {
  suport::DirectorTemporar lucru;
  const std::string pf = bench::lung::FolderulProgramelor(lucru.sub("pf"));
  const std::string program = Alatura(pf, "Tolvane Zaruvid");
  // Whatever an earlier run left there goes, before and after.
  const auto curata = [&] {
    e2e::OmoaraProceseleDin(program);
    std::error_code ec;
    std::filesystem::remove_all(platforma::CaleDin(program), ec);
  };
  curata();
  struct LaSfarsit {
    std::function<void()> f;
    ~LaSfarsit() { f(); }
  } laSfarsit{curata};
  const std::string dir = Alatura(program, "vidovurodore");
  const std::string pachete = lucru.sub("pachete");
  for (const auto& f : {dir, pachete}) Sau(platforma::CreeazaDirector(f, platforma::kMod755));

  suport::AutoritateTest ca(lucru.sub("ca"), "Autoritate de test pentru rularea lunga");
  const suport::Semnatar editor = ca.Emite({e2e::kEditor, e2e::kEditor});
  std::map<std::string, std::string> instalatoare;
  for (const std::string v : {"2.0.14", "2.0.15", "2.0.16"}) {
    instalatoare[v] = Instalator(pachete, v, editor);
  }

  // The update servers: the channel's manifest, one whose newest package arrives changed, and one
  // whose signature is not the manifest's.
  const std::string bun = lucru.sub("server-bun");
  const std::string pachetRau = lucru.sub("server-pachet-rau");
  const std::string manifestRau = lucru.sub("server-manifest-rau");
  e2e::ManifestDeTest m;
  m.versiuni = {{"2.0.14", instalatoare["2.0.14"]}, {"2.0.15", instalatoare["2.0.15"]}};
  Sau(e2e::PublicaManifest(bun, m));
  e2e::ManifestDeTest m2;
  m2.seq = 2;
  m2.versiuni = {{"2.0.14", instalatoare["2.0.14"]}, {"2.0.16", instalatoare["2.0.16"]}};
  Sau(e2e::PublicaManifest(pachetRau, m2));
  std::string schimbat = Citeste(Alatura(pachetRau, "2.0.16/windows"));
  schimbat.back() = static_cast<char>(schimbat.back() ^ 1);
  Scrie(Alatura(pachetRau, "2.0.16/windows"), schimbat);
  m.seq = 3;
  Sau(e2e::PublicaManifest(manifestRau, m));
  Scrie(Alatura(manifestRau, "manifest.json.sig"), Citeste(Alatura(bun, "manifest.json.sig")));

  std::vector<e2e::ServerActualizari> servere;
  for (const auto& f : {bun, pachetRau, manifestRau}) {
    servere.push_back(Sau(e2e::ServerActualizari::Porneste(f, e2e::PortLiber())));
  }

  // Two copies of the agent from its program folder, where the cycle checks the port's holder:
  // the channel's version, and the old one; both busy.
  const int portNou = e2e::PortLiber();
  const int portVechi = e2e::PortLiber();
  Sau(e2e::AgentFals::Instaleaza(program, "2.0.15", R"({"ocupat": 1})"));
  auto agentNou = Sau(e2e::AgentFals::Porneste(program, portNou));
  Scrie(Alatura(program, "versiune.txt"), "2.0.14\n");
  auto agentVechi = Sau(e2e::AgentFals::Porneste(program, portVechi));

  const int cicluri = mic ? kCicluriMic : kCicluri;
  const int raportLa = mic ? kRaportLaMic : kRaportLa;
  const Json setari = {
      {"dir", dir},
      {"cicluri", cicluri},
      {"raport_la", raportLa},
      {"perioada_ms", kPerioadaMs},
      {"manifest", Alatura(bun, "manifest.json")},
      {"semnatura", Alatura(bun, "manifest.json.sig")},
      {"port_nou", portNou},
      {"port_vechi", portVechi},
      {"port_inchis", e2e::PortLiber()},
      {"baza_buna", servere[0].baza()},
      {"baza_oprita", Adresa(e2e::PortLiber()) + "/descarca/rudad-evorizo"},
      {"baza_pachet_rau", servere[1].baza()},
      {"baza_manifest_rau", servere[2].baza()},
      {"ca", ca.certificat()},
  };
  const std::string caleSetari = lucru.sub("setari.json");
  Scrie(caleSetari, setari.dump(2));

  const std::string iesire = lucru.sub("bucla.iesire");
  auto bucla = Sau(e2e::Proces::Porneste({.exe = Sau(vidovurodore::caleaExecutabilului()),
                                          .args = {"bucla", caleSetari},
                                          .dir = "",
                                          .mediu = {{"ProgramFiles", pf}},
                                          .iesire = iesire,
                                          .erori = "",
                                          .uid = std::nullopt}));
  const auto cod = bucla.asteapta(mic ? 10min : 60min);
  const std::string text = platforma::CitesteFisier(iesire).value_or("");
  std::cerr << text;
  if (cod != 0) throw std::runtime_error("the measured loop failed");
  std::vector<std::string> linii;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.ends_with('\r')) l.pop_back();
    linii.push_back(l);
  }
  try {
    VerificaSituatiile(linii);
  } catch (const std::exception&) {
    std::cerr << "the measured loop's log:\n"
              << platforma::CitesteFisier(Alatura(dir, "vidovurodore.log")).value_or("") << "\n";
    throw;
  }
  if (std::find(linii.begin(), linii.end(), "garzi|0") == linii.end()) {
    throw std::runtime_error("a cycle tried to start a guard");
  }

  const auto inainte = Raport(linii, raportLa);
  const auto dupa = Raport(linii, cicluri);
  // The counts in the table's words and order; what Wine answers 0 to stays in, as 0.
  const std::pair<const char*, const char*> nume[] = {{"descriptori", "descriptors"},
                                                      {"manere", "handles"},
                                                      {"manere_tabel", "handle table"},
                                                      {"gdi", "GDI"},
                                                      {"user", "USER"},
                                                      {"fire", "threads"}};
  std::string cresteri, referinta;
  bool crescut = false;
  for (const auto& [cheie, text] : nume) {
    if (!inainte.contains(cheie)) continue;
    const long long d = dupa.at(cheie) - inainte.at(cheie);
    crescut = crescut || d != 0;
    cresteri += std::string(text) + " " + Numar(d) + ", ";
    referinta += std::string(text) + " " + std::to_string(inainte.at(cheie)) + ", ";
  }
  const auto mib = [](long long kib) { return static_cast<double>(kib) / 1024; };
  bench::Rand(
      bench::F("long run, %s: the service's loop, own process, %d cycles of %d situations, "
               "cycle %d to the end",
               bench::lung::Build().c_str(), cicluri, kNumarSituatii, raportLa),
      cresteri +
          bench::F("private %+.2f MiB", mib(dupa.at("privat_kib") - inainte.at("privat_kib"))),
      bench::F("at %d: ", raportLa) + referinta +
          bench::F("private %.1f MiB, log %.0f KiB (end %.0f KiB)", mib(inainte.at("privat_kib")),
                   mib(inainte.at("jurnal_octeti")), mib(dupa.at("jurnal_octeti"))),
      std::nullopt, "lower is better", "goal growth 0, private < 1 MiB");
  return !crescut;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 2 && a[0] == "bucla") return Bucla(a[1]);
    if (a.empty() || (a.size() == 1 && a[0] == "--mic")) {
      if (Masoara(!a.empty())) return 0;
      std::cerr << "bench_lung: a count grew between the two reports\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "bench_lung: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: bench_lung [--mic] | bench_lung bucla <settings>\n";
  return 2;
}
