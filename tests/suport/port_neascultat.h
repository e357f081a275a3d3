// A loopback port held by this process with nothing listening on it: no other test can take it
// while the object lives, so "nobody listens there" stays true.
#pragma once

namespace suport {

class PortNeascultat {
 public:
  // Binds a TCP socket to 127.0.0.1:0 and keeps it bound, never listening; port() is 0 when that
  // failed.
  PortNeascultat();
  ~PortNeascultat();
  PortNeascultat(const PortNeascultat&) = delete;
  PortNeascultat& operator=(const PortNeascultat&) = delete;

  int port() const { return port_; }

 private:
  long long soclu_ = -1;
  int port_ = 0;
};

}  // namespace suport
