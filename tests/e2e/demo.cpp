// The demo: one whole update on loopback, shown step by step. A fake agent at 2.0.14 runs as
// the user nobody; the publisher's tool publishes 2.0.15 (installers signed with a publisher
// certificate of a throw-away authority, the manifest signed with the build's key) into a folder
// that nginx serves; the built updater does the rest.
//
//   demo-actualizare <folder>   (as root; the folder is emptied first and kept afterwards)
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/publicare.h"
#include "tests/suport/semnare_cod.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;
using platforma::Alatura;

constexpr auto kLimita = 5min;
constexpr int kFaraRoot = 77;  // what test runners count as skipped

void Spune(const std::string& ce) {
  std::cout << "[demo] " << ce << std::endl;
}

[[noreturn]] void Opreste(const std::string& de) {
  throw std::runtime_error(de);
}

template <typename T>
T Sigur(platforma::Poate<T> r, const std::string& ce) {
  if (!r) Opreste(ce + ": " + r.error().text());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// Runs the publisher's tool and shows the command and what it printed.
void Unealta(const std::vector<std::string>& args) {
  std::string linie = "$ vidovurodore-publica";
  for (const auto& a : args) linie += " " + a;
  Spune(linie);
  std::cout << Sigur(Publica(args), "vidovurodore-publica " + args.front()) << std::flush;
}

// What the agent's loopback API says now: its version and session, or why it is silent.
std::string Agentul() {
  const SanatateAgent h = SanatateaAgentului(1s);
  return h.versiune.empty() ? "" : h.versiune + " (sesiunea " + h.sesiune + ")";
}

// Prints what was added to the log since the last call.
class Jurnal {
 public:
  explicit Jurnal(std::string cale) : cale_(std::move(cale)) {}
  void arataNoul() {
    const std::string t = platforma::CitesteFisier(cale_).value_or("");
    if (t.size() <= citit_) return;
    const auto sfarsit = t.rfind('\n');
    if (sfarsit == std::string::npos || sfarsit < citit_) return;
    std::cout << t.substr(citit_, sfarsit + 1 - citit_) << std::flush;
    citit_ = sfarsit + 1;
  }

 private:
  std::string cale_;
  std::size_t citit_ = 0;
};

// Prints the phase and reason of "stare.json" whenever they change.
class Faza {
 public:
  explicit Faza(std::string cale) : cale_(std::move(cale)) {}
  actualizare::Stare arataSchimbarea() {
    auto s = actualizare::CitesteStarea(cale_).value_or(actualizare::Stare{});
    const std::string acum = "faza " + platforma::Citat(s.Faza) + ", motiv " +
                             platforma::Citat(s.Motiv) + ", instalată " + s.Instalata;
    if (acum != ultima_) Spune("stare.json: " + acum);
    ultima_ = acum;
    return s;
  }

 private:
  std::string cale_;
  std::string ultima_;
};

// Prints the progress windows as they start and close (they draw nothing on this platform).
class Ferestre {
 public:
  explicit Ferestre(std::string folder) : folder_(std::move(folder)) {}
  void arataSchimbarea() {
    const std::vector<int> acum = ProceseleDin(folder_);
    for (const int pid : acum) {
      if (std::find(active_.begin(), active_.end(), pid) != active_.end()) continue;
      const auto uid = ProprietarulProcesului(pid);
      Spune("fereastra de progres a pornit (procesul " + std::to_string(pid) + ", uid " +
            (uid ? std::to_string(*uid) : "?") + ")");
    }
    for (const int pid : active_) {
      if (std::find(acum.begin(), acum.end(), pid) != acum.end()) continue;
      Spune("fereastra de progres s-a închis (procesul " + std::to_string(pid) + ")");
    }
    active_ = acum;
  }
  bool niciuna() const { return active_.empty(); }

 private:
  std::string folder_;
  std::vector<int> active_;
};

int Demo(const std::string& radacina) {
  if (::geteuid() != 0) {
    // The test authority enters the system's trust store and the agent runs as nobody.
    std::cerr << "[demo] rulează ca root\n";
    return kFaraRoot;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) Opreste("utilizatorul nobody lipsește");
  if (CaleaVidovurodore().empty()) Opreste("build-ul nu are executabilul vidovurodore");

  std::error_code ec;
  std::filesystem::remove_all(platforma::CaleDin(radacina), ec);
  const std::string pf = Alatura(radacina, "pf");
  const std::string program = Alatura(pf, "Tolvane Zaruvid");
  const std::string dirDate = Alatura(program, "vidovurodore");
  const std::string server = Alatura(radacina, "server");
  const std::string lucru = Alatura(radacina, "lucru");
  Sigur(platforma::CreeazaDirector(lucru, std::filesystem::perms(0755)), "folderul demo-ului");
  // Whatever the guard started (the new agent copy, the windows) goes too, on every way out.
  struct Curatenie {
    std::string dirDate, program;
    ~Curatenie() {
      OmoaraProceseleDin(dirDate);
      OmoaraProceseleDin(program);
    }
  } curatenie{dirDate, program};

  Spune("o autoritate de test și certificatul editorului " + std::string(kEditor));
  suport::AutoritateTest ca(Alatura(lucru, "ca"), "Autoritate demo vidovurodore");
  const suport::Semnatar editor = ca.Emite({kEditor, kEditor});
  const suport::CaDeTestInstalata incredere(ca.certificat());

  Spune("instalatoarele semnate 2.0.14 și 2.0.15 (scripturi care schimbă versiunea agentului)");
  std::map<std::string, std::string> pachete;
  for (const std::string v : {"2.0.14", "2.0.15"}) {
    pachete[v] = PachetDin(lucru, "setup-" + v, TextulInstalatorului(program, v, 0), &editor);
    Sigur(platforma::ScrieFisier(Alatura(lucru, "agent-" + v + ".pkg"), "pachetul mac " + v,
                                 std::filesystem::perms(0644)),
          "pachetul mac");
  }

  Spune("publicarea, cu unealta editorului (" + CaleaPublica() + "):");
  // What the build trusts: the two test keys that its configuration made; a publisher makes
  // the pair once with "chei" and builds the client with the public keys.
  Unealta({"chei", Alatura(lucru, "cheie-noua.pem")});
  Spune("(o pereche nouă, ca exemplu; build-ul demo-ului are deja cheile lui, din " +
        Alatura(DirectorulBuildului(), "chei-test") + ")");
  for (const std::string v : {"2.0.14", "2.0.15"}) {
    Unealta({"adauga", server, v, pachete[v], Alatura(lucru, "agent-" + v + ".pkg"), "--canal",
             "toti", "--nota", "Versiunea " + v + "."});
  }
  Unealta({"semneaza", server, CaleaCheii(1)});
  Unealta({"verifica", server, CheiaPublicaDeTest(1) + ";" + CheiaPublicaDeTest(2)});

  auto nginx = Sigur(Nginx::Porneste(server, Alatura(radacina, "nginx")), "nginx");
  Spune("nginx servește folderul la " + nginx.baza() + " (configurația lui în " +
        Alatura(radacina, "nginx") + ")");

  Sigur(AgentFals::Instaleaza(program, "2.0.14", R"({"ocupat": 1})"), "agentul");
  auto agent = Sigur(AgentFals::Porneste(program, kPortAgent, true, nobody->pw_uid), "agentul");
  Spune("agentul rulează ca nobody și răspunde: " + Agentul() + ", ocupat cu o cerere");

  const std::map<std::string, std::optional<std::string>> mediu = {{"ProgramFiles", pf}};
  const std::string caleStare = Alatura(dirDate, "stare.json");
  Jurnal jurnal(Alatura(dirDate, "vidovurodore.log"));
  Faza faza(caleStare);

  Spune("vidovurodore o-data: un ciclu cât timp agentul e ocupat");
  Sigur(Ruleaza({CaleaVidovurodore(), {"o-data"}, "", mediu}, 2min), "o-data");
  jurnal.arataNoul();
  faza.arataSchimbarea();

  Sigur(AgentFals::SchimbaRaspunsul(program, R"({"ocupat": 0})"), "agentul");
  Spune(
      "agentul e liber; pornesc serviciul (vidovurodore fără argumente), care face un ciclu "
      "acum și apoi unul pe minut");
  OptiuniProces o{CaleaVidovurodore(), {}, "", mediu};
  o.iesire = o.erori = Alatura(radacina, "serviciu.iesire");
  auto serviciu = Sigur(Proces::Porneste(o), "serviciul");

  Ferestre ferestre(Alatura(dirDate, "garda/fereastra"));
  const auto pana = std::chrono::steady_clock::now() + kLimita;
  std::string vazut = Agentul();
  bool gata = false;
  // Until the agent answers with the new version and the window has shown the result and gone.
  while (!(gata && ferestre.niciuna()) && std::chrono::steady_clock::now() < pana) {
    std::this_thread::sleep_for(200ms);
    jurnal.arataNoul();
    const actualizare::Stare s = faza.arataSchimbarea();
    const std::string a = Agentul();
    if (a != vazut) Spune("agentul: " + (a.empty() ? std::string("nu răspunde") : a));
    vazut = a;
    ferestre.arataSchimbarea();
    gata = s.Faza == actualizare::faza::kReusit && a.starts_with("2.0.15 ");
    if (!serviciu.traieste()) Opreste("serviciul s-a oprit; vezi " + o.iesire);
  }

  Spune("opresc serviciul");
  serviciu.cereOprirea();
  if (!serviciu.asteapta(90s)) serviciu.omoara();
  jurnal.arataNoul();
  Spune("nginx a servit:");
  for (const auto& c : nginx.cereri()) std::cout << "  " << c << "\n";
  Spune("opresc agentul și nginx");
  if (!gata) Opreste("agentul nu a ajuns la 2.0.15 în " + platforma::TextDurata(kLimita));
  Spune("gata: agentul a rulat versiunea 2.0.15; fișierele au rămas în " + radacina);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "utilizare: demo-actualizare <folder>\n";
    return 2;
  }
  try {
    return Demo(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "[demo] eșuat: " << e.what() << std::endl;
    return 1;
  }
}
