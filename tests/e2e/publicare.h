// Publishing on loopback the way a publisher does: the publisher's tool makes the server folder
// and nginx, started with a configuration of its own, serves it.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// The publisher's tool of this build.
std::string CaleaPublica();
// Runs the tool with `args`; its standard output, or an error with all it wrote when it fails.
[[nodiscard]] Poate<std::string> Publica(const std::vector<std::string>& args);
// The public key of the build's test key `nr` (1 or 2), base64, as the build setting holds it.
std::string CheiaPublicaDeTest(int nr);

// nginx from the system's packages; empty when the build found none.
std::string CaleaNginx();

// nginx serving `folder` as http://127.0.0.1:<port>/descarca/rudad-evorizo/, with its
// configuration, logs, pid and temporary files in `lucru`: no system file or service is touched.
// One process (no workers), killed with the test process if that dies; stopped when the object
// goes.
class Nginx {
 public:
  [[nodiscard]] static Poate<Nginx> Porneste(const std::string& folder, const std::string& lucru,
                                             int port = kPortServer);
  Nginx(Nginx&&) noexcept = default;
  Nginx& operator=(Nginx&&) = delete;
  ~Nginx();

  // "http://127.0.0.1:<port>/descarca/rudad-evorizo"
  std::string baza() const;
  // The requests answered so far, each as "GET /descarca/rudad-evorizo/manifest.json 200".
  std::vector<std::string> cereri() const;

 private:
  Nginx(Proces p, std::string lucru, int port)
      : p_(std::move(p)), lucru_(std::move(lucru)), port_(port) {}
  Proces p_;
  std::string lucru_;
  int port_;
};

}  // namespace e2e
