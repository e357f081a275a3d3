// A stand-in for the signing agent: its version switch, its loopback API and the stop request.
//
// Beside the executable: "versiune.txt" (the installed version, read at start) and
// "raspuns.json" (the answers, read again for every request and at every stop request):
//   {"broker_conectat": true, "ocupat": 0, "ultima_cerere_la": 0, "fereastra_deschisa": false,
//    "sesiune": "7", "tinta": "2.0.16", "canal": "toti", "ignora_oprirea": false,
//    "defecte": {"/api/health": {"stare": 500}, "*": {"intarziere_ms": 5000}}}
// Values are passed through as written, wrong JSON types included; "sesiune" defaults to
// the platform's session. A block of "defecte" (for one path, or "*" for every path) may
// hold "stare" (another status), "intarziere_ms" (answer late), "json_invalid" (a body
// that is not JSON) and "corp_mare" (a valid object that runs past 65536 bytes).
#include "tests/e2e/agent_fals.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/e2e/port_exclusiv.h"

namespace agent_fals {
namespace {

using platforma::Json;
using namespace std::chrono_literals;

constexpr int kPortImplicit = 5184;

std::mutex mutexIesire;
void Scrie(const std::string& linie) {
  std::lock_guard l(mutexIesire);
  std::cout << "[agent] " << linie << std::endl;
}

// A field of the answer file, or `implicit` when it is absent or of another type.
bool Boolean(const Json& o, const char* cheie, bool implicit) {
  const auto it = o.find(cheie);
  return it != o.end() && it->is_boolean() ? it->get<bool>() : implicit;
}
int Intreg(const Json& o, const char* cheie, int implicit) {
  const auto it = o.find(cheie);
  return it != o.end() && it->is_number_integer() ? it->get<int>() : implicit;
}

std::string PrimaLinie(std::string text) {
  text = text.substr(0, text.find_first_of("\r\n"));
  const auto inceput = text.find_first_not_of(" \t");
  if (inceput == std::string::npos) return "";
  return text.substr(inceput, text.find_last_not_of(" \t") - inceput + 1);
}

class Agent {
 public:
  explicit Agent(std::string folder) : folder_(std::move(folder)) {}

  // "raspuns.json" now; an absent or unreadable file counts as empty.
  Json Raspuns() const {
    auto text = platforma::CitesteFisier(platforma::Alatura(folder_, "raspuns.json"));
    if (!text) return Json::object();
    auto j = platforma::ParseazaJson(*text);
    if (!j || !j->is_object()) {
      Scrie("raspuns.json nu e un obiect JSON");
      return Json::object();
    }
    return *j;
  }

  void Serveste(httplib::Server& svr, std::string versiune) {
    versiune_ = std::move(versiune);
    svr.Get("/api/health", [this](const httplib::Request& q, httplib::Response& r) {
      Raspunde(q, r, [this](const Json& a) {
        return Json{{"version", versiune_},
                    {"broker_conectat", a.value("broker_conectat", Json(false))},
                    {"sesiune", a.value("sesiune", Json(Sesiunea()))},
                    {"ocupat", a.value("ocupat", Json(0))},
                    {"ultima_cerere_la", a.value("ultima_cerere_la", Json(0))},
                    {"fereastra_deschisa", a.value("fereastra_deschisa", Json(false))}};
      });
    });
    svr.Get("/api/actualizare", [this](const httplib::Request& q, httplib::Response& r) {
      Raspunde(q, r, [](const Json& a) {
        return Json{{"tinta", a.value("tinta", Json(""))}, {"canal", a.value("canal", Json(""))}};
      });
    });
  }

  void Opreste() { oprit_ = true; }

 private:
  template <class Corp>
  void Raspunde(const httplib::Request& q, httplib::Response& r, Corp corp) {
    const Json a = Raspuns();
    Json defect = Json::object();
    if (auto d = a.find("defecte"); d != a.end() && d->is_object()) {
      if (d->contains(q.path)) {
        defect = (*d)[q.path];
      } else if (d->contains("*")) {
        defect = (*d)["*"];
      }
    }
    if (!defect.is_object()) defect = Json::object();
    Dormi(std::chrono::milliseconds(Intreg(defect, "intarziere_ms", 0)));
    if (defect.contains("stare")) {
      r.status = Intreg(defect, "stare", 500);
      r.set_content("eroare simulata\n", "text/plain");
    } else if (Boolean(defect, "json_invalid", false)) {
      r.set_content(R"({"version": )", "application/json");
    } else {
      Json j = corp(a);
      // The padding comes after every real key: only a reader that honours its
      // cap on the body turns this answer down.
      if (Boolean(defect, "corp_mare", false)) j["umplutura"] = std::string(70000, 'u');
      r.set_content(j.dump(), "application/json");
    }
    // A status left unset becomes 200 only after the handler.
    Scrie("GET " + q.path + " " + std::to_string(r.status == -1 ? 200 : r.status));
  }

  // A slow answer that still lets the agent stop at once.
  void Dormi(std::chrono::milliseconds cat) const {
    const auto pana = std::chrono::steady_clock::now() + cat;
    while (!oprit_ && std::chrono::steady_clock::now() < pana) std::this_thread::sleep_for(10ms);
  }

  std::string folder_;
  std::string versiune_;
  std::atomic<bool> oprit_{false};
};

int Port() {
  const std::string v = platforma::VariabilaMediu("NUBRISK_PORT");
  return v.empty() ? kPortImplicit : std::atoi(v.c_str());
}

// Binds the server to 127.0.0.1:`port`; port 0 takes any free one and is set to it, which the
// "servesc pe" line then names for whoever started this copy.
bool Leaga(httplib::Server& svr, int& port) {
  if (port != 0) return svr.bind_to_port("127.0.0.1", port);
  const int legat = svr.bind_to_any_port("127.0.0.1");
  if (legat <= 0) return false;
  port = legat;
  return true;
}

int Ruleaza(int argc, char** argv) {
  const std::string folder = FolderulPropriu();
  auto versiune = platforma::CitesteFisier(platforma::Alatura(folder, "versiune.txt"));
  if (argc == 2 && std::string(argv[1]) == "--versiune") {
    if (!versiune) {
      std::cerr << versiune.error().text() << "\n";
      return 1;
    }
    std::cout << PrimaLinie(*versiune) << "\n";
    return 0;
  }
  if (argc != 1) {
    std::cerr << "folosire: nubrisk-tray.exe [--versiune]\n";
    return 2;
  }

  PregatesteOprirea();
  Agent agent(folder);
  httplib::Server svr;
  svr.set_keep_alive_timeout(1);
  e2e::PortExclusiv(svr);
  agent.Serveste(svr, versiune ? PrimaLinie(*versiune) : "");
  int port = Port();
  Scrie("pornit: versiunea " + (versiune ? PrimaLinie(*versiune) : "") + ", sesiunea " +
        Sesiunea() + ", portul " + std::to_string(port));

  // Like the real agent, a copy that finds the port taken keeps running without
  // serving, and takes the port over when it frees up.
  std::thread ascultare;
  for (;;) {
    if (!ascultare.joinable() && Leaga(svr, port)) {
      ascultare = std::thread([&svr] { svr.listen_after_bind(); });
      for (int i = 0; i < 2000 && !svr.is_running(); ++i) std::this_thread::sleep_for(1ms);
      Scrie("servesc pe 127.0.0.1:" + std::to_string(port));
    }
    if (!AsteaptaOprirea(ascultare.joinable() ? 1000ms : 200ms)) continue;
    if (Boolean(agent.Raspuns(), "ignora_oprirea", false)) {
      Scrie("oprire ignorata");
      continue;
    }
    Scrie("oprire");
    break;
  }
  agent.Opreste();
  if (ascultare.joinable()) {
    svr.stop();
    ascultare.join();
  }
  return 0;
}

}  // namespace
}  // namespace agent_fals

int main(int argc, char** argv) {
  return agent_fals::Ruleaza(argc, argv);
}
