// The listening sockets on a loopback port, from the kernel's diagnostics and from /proc/net:
// the same sockets by both, for every kind of address a listener may be bound to.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>

#include "cmd/vidovurodore/os/ascultator_posix.h"
#include "cmd/vidovurodore/os/fd_posix.h"

namespace vidovurodore {
namespace {

struct Caz {
  const char* nume;
  int familie;
  const char* adresa;
  bool asculta;  // listen(), or only bound
  bool primesteDeLaBucla;
};

// A TCP socket bound to `adresa` on a free port; invalid when this system cannot bind there.
Fd Leaga(const Caz& c, std::uint16_t& port) {
  Fd s{socket(c.familie, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (!s.valid()) return {};
  sockaddr_storage a{};
  socklen_t n = 0;
  if (c.familie == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, c.adresa, &v4.sin_addr);
    n = sizeof v4;
  } else {
    const int numaiV6 = 0;  // a dual-stack socket, as most servers make them
    setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &numaiV6, sizeof numaiV6);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, c.adresa, &v6.sin6_addr);
    n = sizeof v6;
  }
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&a), n) != 0) return {};
  if (c.asculta && listen(s.get(), 4) != 0) return {};
  if (getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &n) != 0) return {};
  port = ntohs(c.familie == AF_INET ? reinterpret_cast<sockaddr_in&>(a).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(a).sin6_port);
  return s;
}

TEST(SocketiiAscultatori, DiagnosticulSiTabeleleVadAceiasiSocketi) {
  const Caz cazuri[] = {
      {"bucla IPv4", AF_INET, "127.0.0.1", true, true},
      {"orice adresă IPv4", AF_INET, "0.0.0.0", true, true},
      {"altă adresă a buclei", AF_INET, "127.0.0.2", true, false},
      {"legat, fără ascultare", AF_INET, "127.0.0.1", false, false},
      {"orice adresă IPv6, dublă stivă", AF_INET6, "::", true, true},
      {"bucla IPv4 ca adresă IPv6", AF_INET6, "::ffff:127.0.0.1", true, true},
      {"bucla IPv6", AF_INET6, "::1", true, false},
  };
  const bool cuDiagnostic = detaliu::socketiiDinDiagnostic(1).has_value();
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    std::uint16_t port = 0;
    const Fd s = Leaga(c, port);
    if (!s.valid()) {
      ASSERT_EQ(c.familie, AF_INET6) << "an IPv4 loopback socket must bind";
      continue;  // no IPv6 here
    }
    struct stat st {};
    ASSERT_EQ(fstat(s.get(), &st), 0);
    const std::set<std::uint64_t> asteptat =
        c.primesteDeLaBucla ? std::set<std::uint64_t>{st.st_ino} : std::set<std::uint64_t>{};
    EXPECT_EQ(detaliu::socketiiDinTabele(port), asteptat);
    if (cuDiagnostic) {
      EXPECT_EQ(detaliu::socketiiDinDiagnostic(port), asteptat);
    }
  }
}

}  // namespace
}  // namespace vidovurodore
