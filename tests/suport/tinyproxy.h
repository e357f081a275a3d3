// tinyproxy on loopback for the tests of the machine's proxy, in both builds: a host program (under
// Wine started through Wine's launch of Unix programs) with a configuration and log of the test's
// own; nothing of the system's is touched.
#pragma once

#include <string>

namespace suport {

// Whether the host has tinyproxy (Debian's package; scripts/pregateste.sh installs it). Its test
// folder `lucru` holds the probe's output.
bool TinyproxyInstalat(const std::string& lucru);

class Tinyproxy {
 public:
  // Starts tinyproxy on a free port of 127.0.0.2 with its files in `lucru`, and returns once it
  // accepts connections. With `refuza` it answers every request with 403 (a filter that denies
  // everything). Throws when it cannot start: this is test support. One left behind by a test
  // process that died is ended after ten minutes.
  Tinyproxy(std::string lucru, bool refuza = false);
  // Stops tinyproxy and waits for it to end.
  ~Tinyproxy();
  Tinyproxy(const Tinyproxy&) = delete;
  Tinyproxy& operator=(const Tinyproxy&) = delete;

  int port() const { return port_; }
  // "127.0.0.2:<port>": another loopback address than the test servers', since Wine's WinHTTP
  // asks a proxy whose host name is the server's for the path alone, as if it were the server.
  std::string adresa() const;
  // What tinyproxy logged.
  std::string jurnal() const;

 private:
  std::string lucru_;
  int port_ = 0;
};

}  // namespace suport
