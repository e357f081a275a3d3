// nginx serving an update folder over TLS on loopback, in both builds: a host program (under Wine
// started through Wine's launch of Unix programs), with a configuration, logs and certificates of
// the test's own; no system file or service is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/suport/semnare_cod.h"

namespace suport {

class NginxTls {
 public:
  struct Optiuni {
    std::string folder;   // served below /descarca/rudad-evorizo/
    Semnatar certificat;  // the server's certificate and key
    std::string lucru;    // a folder for nginx's own files
    int port = 0;         // TLS, on 127.0.0.1
    // A plain HTTP server on 127.0.0.1 serving the same folder.
    std::optional<int> portHttp;
    // Paths below /descarca/rudad-evorizo/ answered over TLS with a 302 to an address.
    std::vector<std::pair<std::string, std::string>> redirectari;
  };

  // Starts nginx and returns once it listens. Throws when it cannot: this is test support. An
  // nginx left behind by a test process that died is ended after ten minutes.
  explicit NginxTls(Optiuni o);
  // Stops nginx and waits for it to end.
  ~NginxTls();
  NginxTls(const NginxTls&) = delete;
  NginxTls& operator=(const NginxTls&) = delete;

  // "https://localhost:<port>/descarca/rudad-evorizo"
  std::string baza() const;
  // The requests answered so far, each as "<port> GET /descarca/rudad-evorizo/manifest.json 200".
  std::vector<std::string> cereri() const;
  // What cereri() holds after a whole update from 2.0.14 to 2.0.15 over TLS: the manifest, its
  // signature, the new package and the rollback package, each answered once.
  std::vector<std::string> cererileUneiActualizari() const;

 private:
  Optiuni o_;
};

// The authority `certificat` (PEM) trusted for TLS servers while the object lives. Linux: the
// system's store, as libcurl reads it (root only). Windows: the machine's Root store, which WinHTTP
// consults; under Wine that is the prefix's registry.
class IncredereTls {
 public:
  explicit IncredereTls(const std::string& certificat);
  ~IncredereTls();
  IncredereTls(const IncredereTls&) = delete;
  IncredereTls& operator=(const IncredereTls&) = delete;

 private:
  std::string certificat_;
  std::string instalat_;
};

}  // namespace suport
