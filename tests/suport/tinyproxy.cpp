// tinyproxy for the tests, run as a host program through a shell.
#include "tests/suport/tinyproxy.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace suport {

namespace {

std::string Citat(const std::string& t) {
  return "\"" + t + "\"";
}

}  // namespace

bool TinyproxyInstalat(const std::string& lucru) {
  std::filesystem::create_directories(platforma::CaleDin(lucru));
  return detaliu::RuleazaPeGazda({"sh", "-c", "command -v tinyproxy"},
                                 platforma::Alatura(lucru, "cauta.log")) == 0;
}

Tinyproxy::Tinyproxy(std::string lucru, bool refuza) : lucru_(std::move(lucru)) {
  std::filesystem::create_directories(platforma::CaleDin(lucru_));
  const auto g = [&](const char* nume) {
    return Citat(detaliu::CaleGazda(platforma::Alatura(lucru_, nume)));
  };
  ScrieFisierTest(platforma::Alatura(lucru_, "filtru"), "^nimic-nu-trece$\n");
  // A port taken by something else makes tinyproxy exit at once: the next one is tried.
  const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int incercare = 0; incercare < 20; ++incercare) {
    const int port = 20000 + static_cast<int>((marca / 1000 + incercare * 7919) % 30000);
    std::string conf = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.2\nTimeout 30\nMaxClients 16\nAllow 127.0.0.0/8\n"
                       "LogLevel Info\nLogFile " +
                       g("tinyproxy.log") + "\nPidFile " + g("tinyproxy.pid") + "\n";
    if (refuza) conf += "Filter " + g("filtru") + "\nFilterDefaultDeny Yes\n";
    const std::string caleConf = platforma::Alatura(lucru_, "tinyproxy.conf");
    ScrieFisierTest(caleConf, conf);
    // In the foreground of a process of its own, under `timeout`. Ready once it accepts a
    // connection; gone when its port was taken.
    const std::string script =
        "rm -f " + g("tinyproxy.pid") + "; setsid timeout -s KILL 600 tinyproxy -d -c " +
        Citat(detaliu::CaleGazda(caleConf)) + " >" + g("tinyproxy.iesire") +
        " 2>&1 </dev/null & n=$!; echo $n >" + g("proces") +
        "; i=0; while [ $i -lt 500 ]; do kill -0 $n 2>/dev/null || exit 3; "
        "bash -c 'exec 3<>/dev/tcp/127.0.0.2/" +
        std::to_string(port) +
        "' 2>/dev/null && exit 0; sleep 0.02; i=$((i+1)); done; kill -9 $n; exit 1";
    const int rc =
        detaliu::RuleazaPeGazda({"sh", "-c", script}, platforma::Alatura(lucru_, "sh.log"));
    if (rc == 0) {
      port_ = port;
      return;
    }
  }
  throw std::runtime_error(
      "tinyproxy nu a pornit:\n" +
      platforma::CitesteFisier(platforma::Alatura(lucru_, "tinyproxy.iesire")).value_or("") +
      platforma::CitesteFisier(platforma::Alatura(lucru_, "sh.log")).value_or(""));
}

Tinyproxy::~Tinyproxy() {
  const std::string proces = Citat(detaliu::CaleGazda(platforma::Alatura(lucru_, "proces")));
  try {
    detaliu::RuleazaPeGazda({"sh", "-c",
                             "p=$(cat " + proces +
                                 ") && kill $p && while kill -0 $p 2>/dev/null; do sleep 0.02; "
                                 "done"},
                            platforma::Alatura(lucru_, "oprire.log"));
  } catch (const std::exception&) {
    // A destructor must not throw; `timeout` ends it in the end.
  }
}

std::string Tinyproxy::adresa() const {
  return "127.0.0.2:" + std::to_string(port_);
}

std::string Tinyproxy::jurnal() const {
  return platforma::CitesteFisier(platforma::Alatura(lucru_, "tinyproxy.log")).value_or("");
}

}  // namespace suport
