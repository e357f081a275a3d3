// A bound, never listening loopback socket on POSIX.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/suport/port_neascultat.h"

namespace suport {

PortNeascultat::PortNeascultat() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  soclu_ = s;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

PortNeascultat::~PortNeascultat() {
  if (soclu_ >= 0) ::close(static_cast<int>(soclu_));
}

}  // namespace suport
