// A bound, never listening loopback socket with Winsock.
#include <winsock2.h>

#include "tests/suport/port_neascultat.h"

namespace suport {

PortNeascultat::PortNeascultat() {
  WSADATA w;
  if (WSAStartup(MAKEWORD(2, 2), &w) != 0) return;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    WSACleanup();
    return;
  }
  soclu_ = static_cast<long long>(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

PortNeascultat::~PortNeascultat() {
  if (soclu_ < 0) return;
  closesocket(static_cast<SOCKET>(soclu_));
  WSACleanup();
}

}  // namespace suport
