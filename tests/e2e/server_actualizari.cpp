// A stand-in for the update server: serves a folder on 127.0.0.1 under /descarca/rudad-evorizo.
//
//   server-actualizari <folder> [port]        (port 18765 by default, 0 for any free one)
//
// GET /descarca/rudad-evorizo/manifest.json      -> <folder>/manifest.json
// GET /descarca/rudad-evorizo/manifest.json.sig  -> <folder>/manifest.json.sig
// GET /descarca/rudad-evorizo/<v>/<sistem>       -> <folder>/<v>/<sistem>
// Anything else, or a missing file, is 404. Each request line ("GET /path", followed by
// its "bytes=N-" when it asks for a range) is printed to standard output as it arrives.
// "<folder>/control.json", read again for every request, misbehaves on demand, per path or for "*":
//   {"/descarca/rudad-evorizo/manifest.json": {"stare": 503, "reia_dupa": "600"},
//    "*": {"adauga_octeti": 100, "intarziere_ms": 3000, "pauza_dupa_octeti": 10,
//          "inchide_dupa_octeti": 10}}
// "stare" answers with that status, and with "reia_dupa" as its Retry-After; "adauga_octeti"
// sends that many bytes beyond the file; "intarziere_ms" stalls before the answer, or after
// "pauza_dupa_octeti" bytes of the body when that is given; "inchide_dupa_octeti" drops the
// connection after that many bytes of a body announced whole; "felie_octeti" drops it after that
// many bytes of each answer, wherever it began. A request for "Range: bytes=N-" gets a 206 with the
// rest from byte N (positions in "pauza_dupa_octeti" and "inchide_dupa_octeti" stay counted from
// the file's first byte), or a 416 when N is not inside it; "ignora_intervale": true answers it
// with the whole file and 200, "interval_strain": true with the whole file as a 206 from byte 0.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/e2e/port_exclusiv.h"

namespace server_actualizari {
namespace {

using platforma::Json;
using namespace std::chrono_literals;

constexpr int kPortImplicit = 18765;
constexpr std::string_view kBaza = "/descarca/rudad-evorizo/";

volatile std::sig_atomic_t semnalOprire = 0;
void LaSemnal(int) {
  semnalOprire = 1;
}

std::mutex mutexIesire;

std::int64_t Intreg(const Json& o, const char* cheie, std::int64_t implicit) {
  const auto it = o.find(cheie);
  return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : implicit;
}

// A stall that ends early when the server is asked to stop.
void Dormi(std::int64_t ms) {
  const auto pana = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!semnalOprire && std::chrono::steady_clock::now() < pana) {
    std::this_thread::sleep_for(10ms);
  }
}

class Server {
 public:
  explicit Server(std::string folder) : folder_(std::move(folder)) {}

  void Pregateste(httplib::Server& svr) {
    svr.set_keep_alive_timeout(1);
    e2e::PortExclusiv(svr);
    svr.set_pre_routing_handler([](const httplib::Request& q, httplib::Response&) {
      std::lock_guard l(mutexIesire);
      const std::string interval = q.get_header_value("Range");
      std::cout << q.method << " " << q.path << (interval.empty() ? "" : " " + interval)
                << std::endl;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { Raspunde(q, r); });
  }

 private:
  // The served file for a request path; empty for a path outside the layout.
  std::string Fisier(const std::string& cale) const {
    static const std::regex kPachet(R"((\d+\.\d+\.\d+)/([a-z]+))");
    if (!cale.starts_with(kBaza)) return "";
    const std::string rest = cale.substr(kBaza.size());
    if (rest == "manifest.json" || rest == "manifest.json.sig") {
      return platforma::Alatura(folder_, rest);
    }
    std::smatch m;
    if (!std::regex_match(rest, m, kPachet)) return "";
    return platforma::Alatura(platforma::Alatura(folder_, m[1].str()), m[2].str());
  }

  Json Control(const std::string& cale) const {
    auto text = platforma::CitesteFisier(platforma::Alatura(folder_, "control.json"));
    if (!text) return Json::object();
    auto j = platforma::ParseazaJson(*text);
    if (!j || !j->is_object()) {
      std::cerr << "[server] control.json nu e un obiect JSON\n";
      return Json::object();
    }
    for (const auto& cheie : {cale, std::string("*")}) {
      if (auto it = j->find(cheie); it != j->end() && it->is_object()) return *it;
    }
    return Json::object();
  }

  void Raspunde(const httplib::Request& q, httplib::Response& r) {
    // Ranges are answered here, by the rules of control.json, not by the library.
    const_cast<httplib::Request&>(q).ranges.clear();
    const Json c = Control(q.path);
    const std::int64_t intarziere = Intreg(c, "intarziere_ms", 0);
    const std::int64_t pauzaDupa = Intreg(c, "pauza_dupa_octeti", -1);
    if (pauzaDupa < 0) Dormi(intarziere);
    if (c.contains("stare")) {
      r.status = static_cast<int>(Intreg(c, "stare", 500));
      if (const auto it = c.find("reia_dupa"); it != c.end() && it->is_string()) {
        r.set_header("Retry-After", it->get<std::string>());
      }
      r.set_content("stare simulata\n", "text/plain");
      return;
    }
    const std::string fisier = Fisier(q.path);
    auto continut = fisier.empty() ? platforma::Poate<std::string>(platforma::Esec("in afara"))
                                   : platforma::CitesteFisier(fisier);
    if (!continut) {
      r.status = 404;
      r.set_content("nu exista\n", "text/plain");
      return;
    }
    auto corp = std::make_shared<std::string>(std::move(*continut));
    const auto total = corp->size() + static_cast<std::size_t>(Intreg(c, "adauga_octeti", 0));
    std::size_t de = 0;
    if (const auto cerut = Interval(q.get_header_value("Range"));
        cerut && !Da(c, "ignora_intervale")) {
      if (Da(c, "interval_strain")) {
        r.status = 206;
        r.set_header("Content-Range",
                     "bytes 0-" + std::to_string(total - 1) + "/" + std::to_string(total));
      } else if (*cerut >= total) {
        r.status = 416;
        r.set_header("Content-Range", "bytes */" + std::to_string(total));
        return;
      } else {
        de = *cerut;
        r.status = 206;
        r.set_header("Content-Range", "bytes " + std::to_string(de) + "-" +
                                          std::to_string(total - 1) + "/" + std::to_string(total));
      }
    }
    const std::int64_t inchideDupa = Intreg(c, "inchide_dupa_octeti", -1);
    const std::int64_t felie = Intreg(c, "felie_octeti", -1);
    const std::string tip =
        q.path.ends_with(".json") ? "application/json" : "application/octet-stream";
    r.set_content_provider(
        total - de, tip, [=](std::size_t relativ, std::size_t lungime, httplib::DataSink& sink) {
          const std::size_t offset = de + relativ;
          if (static_cast<std::int64_t>(offset) == pauzaDupa) {
            Dormi(intarziere);
            if (semnalOprire) return false;
          }
          std::size_t n = std::min<std::size_t>(lungime, 65536);
          // Stop exactly at the byte where a pause or a dropped connection is asked.
          for (const std::int64_t limita :
               {pauzaDupa, inchideDupa,
                felie >= 0 ? static_cast<std::int64_t>(de) + felie : std::int64_t{-1}}) {
            if (limita > static_cast<std::int64_t>(offset)) {
              n = std::min<std::size_t>(n, static_cast<std::size_t>(limita) - offset);
            }
          }
          if (inchideDupa >= 0 && static_cast<std::int64_t>(offset) >= inchideDupa) return false;
          if (felie >= 0 && static_cast<std::int64_t>(relativ) >= felie) return false;
          std::string bucata;
          if (offset < corp->size()) bucata = corp->substr(offset, n);
          bucata.resize(n, 'x');  // the bytes beyond the file
          return sink.write(bucata.data(), bucata.size());
        });
  }

  static bool Da(const Json& o, const char* cheie) {
    const auto it = o.find(cheie);
    return it != o.end() && it->is_boolean() && it->get<bool>();
  }

  // N of "bytes=N-"; nothing for no header or any other form.
  static std::optional<std::size_t> Interval(const std::string& antet) {
    static const std::regex kDeLa(R"(bytes=(\d{1,18})-)");
    std::smatch m;
    if (!std::regex_match(antet, m, kDeLa)) return std::nullopt;
    return static_cast<std::size_t>(std::stoull(m[1].str()));
  }

  std::string folder_;
};

int Ruleaza(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "folosire: server-actualizari <folder> [port]\n";
    return 2;
  }
  int port = argc == 3 ? std::atoi(argv[2]) : kPortImplicit;
  std::signal(SIGTERM, LaSemnal);
  std::signal(SIGINT, LaSemnal);

  Server server(argv[1]);
  httplib::Server svr;
  server.Pregateste(svr);
  // Port 0: any free one, named in the line below for the harness to read back.
  const int legat = port == 0 ? svr.bind_to_any_port("127.0.0.1")
                              : (svr.bind_to_port("127.0.0.1", port) ? port : -1);
  if (legat <= 0) {
    std::cerr << "[server] portul " << port << " nu se poate folosi\n";
    return 1;
  }
  port = legat;
  std::thread ascultare([&svr] { svr.listen_after_bind(); });
  std::cerr << "[server] servesc " << argv[1] << " pe 127.0.0.1:" << port << std::endl;
  while (!semnalOprire) std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 2000 && !svr.is_running(); ++i) std::this_thread::sleep_for(1ms);
  svr.stop();
  ascultare.join();
  return 0;
}

}  // namespace
}  // namespace server_actualizari

int main(int argc, char** argv) {
  return server_actualizari::Ruleaza(argc, argv);
}
