// nginx over TLS for the tests, run as a host program through a shell.
#include "tests/suport/nginx_tls.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "platforma/fisiere.h"
#include "platforma/text.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/nginx_locatii.h"

namespace suport {

namespace {

std::string Citat(const std::string& t) {
  return "\"" + t + "\"";
}

// Runs a shell script on the host; throws with its output when it fails.
void Sh(const std::string& script, const std::string& lucru) {
  const std::string jurnal = platforma::Alatura(lucru, "sh.log");
  if (detaliu::RuleazaPeGazda({"sh", "-c", script}, jurnal) != 0) {
    throw std::runtime_error("sh -c " + script + ":\n" +
                             platforma::CitesteFisier(jurnal).value_or(""));
  }
}

}  // namespace

NginxTls::NginxTls(Optiuni o) : o_(std::move(o)) {
  std::filesystem::create_directories(platforma::CaleDin(platforma::Alatura(o_.lucru, "temp")));
  const auto g = [&](const char* nume) {
    return Citat(detaliu::CaleGazda(platforma::Alatura(o_.lucru, nume)));
  };
  const std::string folder = Citat(detaliu::CaleGazda(platforma::Alatura(o_.folder, "x")));
  // The folder's host path with its separator, without the name added to convert it.
  const std::string alias = folder.substr(1, folder.size() - 3);
  std::string conf = "daemon off;\nmaster_process off;\npid " + g("nginx.pid") + ";\nerror_log " +
                     g("erori.log") +
                     " notice;\nevents { worker_connections 64; }\nhttp {\n"
                     "  log_format cereri '$server_port $request_method $uri $status';\n"
                     "  access_log " +
                     g("cereri.log") + " cereri;\n";
  for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    conf += std::string("  ") + t + "_temp_path " + g("temp") + ";\n";
  }
  conf += "  default_type application/octet-stream;\n  types { application/json json; }\n";
  std::set<std::string> redirectate;
  for (const auto& [cale, spre] : o_.redirectari) redirectate.insert(cale);
  const std::string locatie =
      LocatiileActualizarilor(alias, redirectate) + "    location / { return 404; }\n";
  conf += "  server {\n    listen 127.0.0.1:" + std::to_string(o_.port) + " ssl;\n" +
          "    ssl_certificate " + Citat(detaliu::CaleGazda(o_.certificat.certificat)) + ";\n" +
          "    ssl_certificate_key " + Citat(detaliu::CaleGazda(o_.certificat.cheie)) + ";\n";
  for (const auto& [cale, spre] : o_.redirectari) {
    conf += "    location = /descarca/rudad-evorizo/" + cale + " { return 302 " + spre + "; }\n";
  }
  conf += locatie + "  }\n";
  if (o_.portHttp) {
    conf += "  server {\n    listen 127.0.0.1:" + std::to_string(*o_.portHttp) + ";\n" +
            LocatiileActualizarilor(alias) + "    location / { return 404; }\n" + "  }\n";
  }
  conf += "}\n";
  const std::string caleConf = platforma::Alatura(o_.lucru, "nginx.conf");
  ScrieFisierTest(caleConf, conf);

  // In the foreground of a process of its own, under `timeout`: ended after ten minutes if the
  // test never stops it. Ready once its pid file is written, which follows the binding of its
  // ports.
  const std::string lucru = Citat(detaliu::CaleGazda(o_.lucru) + "/");
  Sh("PATH=$PATH:/usr/sbin:/sbin; rm -f " + g("nginx.pid") +
         "; setsid timeout -s KILL 600 nginx -p " + lucru + " -c " +
         Citat(detaliu::CaleGazda(caleConf)) + " -e " + g("erori.log") + " >" + g("nginx.iesire") +
         " 2>&1 </dev/null & n=$!; i=0; while [ $i -lt 500 ]; do [ -s " + g("nginx.pid") +
         " ] && exit 0; kill -0 $n 2>/dev/null || break; sleep 0.02; " + "i=$((i+1)); done; cat " +
         g("nginx.iesire") + " " + g("erori.log") + "; exit 1",
     o_.lucru);
}

NginxTls::~NginxTls() {
  const std::string pid = Citat(detaliu::CaleGazda(platforma::Alatura(o_.lucru, "nginx.pid")));
  try {
    Sh("p=$(cat " + pid + ") && kill $p && while kill -0 $p 2>/dev/null; do sleep 0.02; done",
       o_.lucru);
  } catch (const std::exception&) {
    // A destructor must not throw; `timeout` ends it in the end.
  }
}

std::string NginxTls::baza() const {
  return "https://localhost:" + std::to_string(o_.port) + "/descarca/rudad-evorizo";
}

std::vector<std::string> NginxTls::cererileUneiActualizari() const {
  const std::string p = std::to_string(o_.port) + " GET /descarca/rudad-evorizo/";
  return {p + "manifest.json 200", p + "manifest.json.sig 200", p + "2.0.15/windows 200",
          p + "2.0.14/windows 200"};
}

std::vector<std::string> NginxTls::cereri() const {
  std::vector<std::string> linii;
  const std::string text =
      platforma::CitesteFisier(platforma::Alatura(o_.lucru, "cereri.log")).value_or("");
  for (const auto linie : platforma::Desparte(text, "\n")) {
    if (!linie.empty()) linii.emplace_back(linie);
  }
  return linii;
}

}  // namespace suport
