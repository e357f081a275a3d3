// The publisher's tool and nginx for the end-to-end tests and the demo.
#include "tests/e2e/publicare.h"

#include <unistd.h>

#include "platforma/fisiere.h"
#include "platforma/text.h"
#include "tests/suport/nginx_locatii.h"

namespace e2e {

using namespace std::chrono_literals;
using platforma::Alatura;
using platforma::Esec;

std::string CaleaPublica() {
  return E2E_PUBLICA;
}

std::string CaleaNginx() {
  return E2E_NGINX;
}

std::string CheiaPublicaDeTest(int nr) {
  const std::string cale = Alatura(Alatura(DirectorulBuildului(), "chei-test"),
                                   "cheie" + std::to_string(nr) + ".pub.b64");
  return std::string(platforma::Curata(platforma::CitesteFisier(cale).value_or("")));
}

Poate<std::string> Publica(const std::vector<std::string>& args) {
  OptiuniProces o;
  o.exe = CaleaPublica();
  o.args = args;
  auto r = Ruleaza(o, 60s);
  if (!r) return Esec(r.error());
  if (r->cod != 0) {
    std::string cuvinte;
    for (const auto& a : args) cuvinte += " " + a;
    return Esec("vidovurodore-publica" + cuvinte + " a ieșit cu " + std::to_string(r->cod) + ": " +
                r->iesire + r->erori);
  }
  return r->iesire;
}

namespace {

// A path in nginx's configuration: quoted, as the temporary folders are the caller's choice.
std::string Citat(const std::string& cale) {
  return "\"" + cale + "\"";
}

std::string Configuratia(const std::string& folder, const std::string& lucru, int port) {
  const auto in = [&](const char* nume) { return Citat(Alatura(lucru, nume)); };
  return "daemon off;\n"
         "master_process off;\n"
         "pid " +
         in("nginx.pid") +
         ";\n"
         "error_log " +
         in("erori.log") +
         " notice;\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  log_format cereri '$request_method $uri $status';\n"
         "  access_log " +
         in("cereri.log") +
         " cereri;\n"
         "  client_body_temp_path " +
         in("temp/corp") +
         ";\n"
         "  proxy_temp_path " +
         in("temp/proxy") +
         ";\n"
         "  fastcgi_temp_path " +
         in("temp/fastcgi") +
         ";\n"
         "  uwsgi_temp_path " +
         in("temp/uwsgi") +
         ";\n"
         "  scgi_temp_path " +
         in("temp/scgi") +
         ";\n"
         "  default_type application/octet-stream;\n"
         "  types { application/json json; }\n"
         "  server {\n"
         "    listen 127.0.0.1:" +
         std::to_string(port) + ";\n" + suport::LocatiileActualizarilor(folder + "/") +
         "    location / { return 404; }\n"
         "  }\n"
         "}\n";
}

}  // namespace

Poate<Nginx> Nginx::Porneste(const std::string& folder, const std::string& lucru, int port) {
  if (CaleaNginx().empty()) return Esec("nginx lipsește (pachetul Debian nginx)");
  // A listener already there would answer in nginx's place.
  if (AsteaptaPortul(port, 0ms)) return Esec("portul " + std::to_string(port) + " e deja ocupat");
  if (auto r = platforma::CreeazaDirector(Alatura(lucru, "temp"), platforma::kMod700); !r) {
    return Esec(r.error());
  }
  const std::string conf = Alatura(lucru, "nginx.conf");
  if (auto r = platforma::ScrieFisier(conf, Configuratia(folder, lucru, port), platforma::kMod644);
      !r) {
    return Esec(r.error());
  }
  OptiuniProces o;
  o.exe = CaleaNginx();
  // -e: the log of the start itself, before the configuration names its own.
  o.args = {"-e", Alatura(lucru, "erori.log"), "-p", lucru + "/", "-c", conf};
  o.iesire = o.erori = Alatura(lucru, "nginx.iesire");
  auto p = Proces::Porneste(o);
  if (!p) return Esec(p.error());
  bool oprit = false;
  const bool asculta = AsteaptaPanaCand(
      [&] {
        oprit = !p->traieste();
        return oprit || AsteaptaPortul(port, 0ms);
      },
      10s);
  if (!asculta || oprit) {
    const auto jurnal = [&](const char* nume) {
      return platforma::CitesteFisier(Alatura(lucru, nume)).value_or("");
    };
    return Esec(std::string("nginx ") + (oprit ? "s-a oprit" : "nu ascultă după 10s") + ": " +
                jurnal("nginx.iesire") + jurnal("erori.log"));
  }
  return Nginx(std::move(*p), lucru, port);
}

Nginx::~Nginx() {
  // A fast stop (SIGTERM); the process group is killed anyway when the Proces goes.
  p_.cereOprirea();
  if (!p_.asteapta(10s)) p_.omoara();
}

std::string Nginx::baza() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/descarca/rudad-evorizo";
}

std::vector<std::string> Nginx::cereri() const {
  std::vector<std::string> linii;
  const std::string text = platforma::CitesteFisier(Alatura(lucru_, "cereri.log")).value_or("");
  for (const auto linie : platforma::Desparte(text, "\n")) {
    if (!linie.empty()) linii.emplace_back(linie);
  }
  return linii;
}

}  // namespace e2e
