// Who listens on a loopback port: the kernel's socket diagnostics (or, without them, the socket
// tables in /proc/net) give the listening sockets' inodes, the processes' fd folders give their
// holders, and /proc/<pid>/exe their executables.
#include "cmd/vidovurodore/os/ascultator_posix.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "cmd/vidovurodore/os/ascultator.h"
#include "cmd/vidovurodore/os/fd_posix.h"
#include "platforma/fisiere.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;
using platforma::Esec;
using platforma::Poate;

constexpr std::string_view kAscultare = "0A";  // TCP_LISTEN as the tables print it
// Addresses as the tables print them (32-bit words in host order, little-endian here) that
// take a connection to 127.0.0.1: the address itself or any address.
constexpr std::string_view kAdreseV4[] = {"0100007F", "00000000"};
constexpr std::string_view kAdreseV6[] = {"00000000000000000000000000000000",
                                          "0000000000000000FFFF00000100007F"};

template <std::size_t N>
bool unaDin(std::string_view s, const std::string_view (&lista)[N]) {
  for (const auto& a : lista) {
    if (s == a) return true;
  }
  return false;
}

// The inodes of the listening sockets in one table that take connections to 127.0.0.1:`port`.
// A table that does not exist (no IPv6) adds nothing.
void socketiiAscultatori(const char* tabel, bool v6, std::uint16_t port,
                         std::set<std::uint64_t>& inoduri) {
  std::ifstream in(tabel);
  std::string linie;
  std::getline(in, linie);  // the heading
  while (std::getline(in, linie)) {
    std::istringstream campuri(linie);
    std::string nr, local, distant, stare, tx, tr, retransmisii, uid, timp, inod;
    if (!(campuri >> nr >> local >> distant >> stare >> tx >> tr >> retransmisii >> uid >> timp >>
          inod)) {
      continue;
    }
    const auto doua = local.find(':');
    if (stare != kAscultare || doua == std::string::npos) continue;
    unsigned p = 0;
    const std::string_view portHex = std::string_view(local).substr(doua + 1);
    if (std::from_chars(portHex.data(), portHex.data() + portHex.size(), p, 16).ec != std::errc() ||
        p != port) {
      continue;
    }
    const std::string_view adresa = std::string_view(local).substr(0, doua);
    if (!(v6 ? unaDin(adresa, kAdreseV6) : unaDin(adresa, kAdreseV4))) continue;
    std::uint64_t n = 0;
    if (std::from_chars(inod.data(), inod.data() + inod.size(), n).ec == std::errc() && n != 0) {
      inoduri.insert(n);
    }
  }
}

// Whether a listening socket's local address (network order, as the diagnostics give it) takes
// a connection to 127.0.0.1: the address itself or any address, IPv4 or IPv6 (the same
// addresses as kAdreseV4 and kAdreseV6).
bool primesteDeLaBucla(int familie, const std::uint32_t (&adresa)[4]) {
  if (familie == AF_INET) return adresa[0] == htonl(INADDR_LOOPBACK) || adresa[0] == 0;
  const bool zero = adresa[0] == 0 && adresa[1] == 0;
  return zero && ((adresa[2] == 0 && adresa[3] == 0) ||
                  (adresa[2] == htonl(0xFFFF) && adresa[3] == htonl(INADDR_LOOPBACK)));
}

// One family's listening sockets through a sock_diag dump. Asked for listeners alone, the kernel
// walks only its listening sockets; reading /proc/net/tcp walks every bucket of the table of
// established connections, milliseconds on a large machine, and each cycle asks four times.
bool socketiiDiagnostic(int familie, std::uint16_t port, std::set<std::uint64_t>& inoduri) {
  Fd s{socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (!s.valid()) return false;
  struct {
    nlmsghdr antet;
    inet_diag_req_v2 cerere;
  } mesaj{};
  mesaj.antet.nlmsg_len = sizeof mesaj;
  mesaj.antet.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  mesaj.antet.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  mesaj.cerere.sdiag_family = static_cast<std::uint8_t>(familie);
  mesaj.cerere.sdiag_protocol = IPPROTO_TCP;
  mesaj.cerere.idiag_states = 1u << TCP_LISTEN;
  sockaddr_nl nucleu{};
  nucleu.nl_family = AF_NETLINK;
  if (sendto(s.get(), &mesaj, sizeof mesaj, 0, reinterpret_cast<sockaddr*>(&nucleu),
             sizeof nucleu) != static_cast<ssize_t>(sizeof mesaj)) {
    return false;
  }
  alignas(nlmsghdr) char buf[32768];
  for (;;) {
    ssize_t n = recv(s.get(), buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;  // no diagnostics for this family
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        continue;
      }
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->idiag_state != TCP_LISTEN || ntohs(m->id.idiag_sport) != port ||
          !primesteDeLaBucla(m->idiag_family, m->id.idiag_src) || m->idiag_inode == 0) {
        continue;
      }
      inoduri.insert(m->idiag_inode);
    }
  }
}

}  // namespace

namespace detaliu {

std::optional<std::set<std::uint64_t>> socketiiDinDiagnostic(std::uint16_t port) {
  std::set<std::uint64_t> inoduri;
  if (!socketiiDiagnostic(AF_INET, port, inoduri)) return std::nullopt;
  // A system without IPv6 has no such sockets, as it has no /proc/net/tcp6.
  std::set<std::uint64_t> v6;
  if (socketiiDiagnostic(AF_INET6, port, v6)) {
    inoduri.merge(v6);
  } else if (fs::exists("/proc/net/tcp6")) {
    return std::nullopt;
  }
  return inoduri;
}

std::set<std::uint64_t> socketiiDinTabele(std::uint16_t port) {
  std::set<std::uint64_t> inoduri;
  socketiiAscultatori("/proc/net/tcp", false, port, inoduri);
  socketiiAscultatori("/proc/net/tcp6", true, port, inoduri);
  return inoduri;
}

}  // namespace detaliu

namespace {

// The pids whose fd folders hold one of `inoduri`, and the inodes found held.
struct Detinatori {
  std::set<pid_t> pids;
  std::set<std::uint64_t> gasite;
};

Detinatori detinatorii(const std::set<std::uint64_t>& inoduri) {
  Detinatori d;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return d;
  while (const dirent* intrare = readdir(proc.get())) {
    const std::string_view nume = intrare->d_name;
    pid_t pid = 0;
    const auto [sf, ec] = std::from_chars(nume.data(), nume.data() + nume.size(), pid);
    if (ec != std::errc() || sf != nume.data() + nume.size()) continue;
    const std::string fd = "/proc/" + std::string(nume) + "/fd";
    // A process that ended meanwhile, or one that may not be looked into, is skipped here; its
    // socket then stays without a holder, which the caller reports.
    std::unique_ptr<DIR, int (*)(DIR*)> fds(opendir(fd.c_str()), closedir);
    if (!fds) continue;
    while (const dirent* f = readdir(fds.get())) {
      if (f->d_name[0] == '.') continue;
      char tinta[64];
      // Relative to the open folder: no walk down /proc/<pid>/fd for each descriptor.
      const ssize_t n = readlinkat(dirfd(fds.get()), f->d_name, tinta, sizeof tinta - 1);
      if (n <= 0) continue;
      const std::string_view t(tinta, static_cast<std::size_t>(n));
      constexpr std::string_view kSocket = "socket:[";
      if (!t.starts_with(kSocket) || !t.ends_with(']')) continue;
      const std::string_view cifre = t.substr(kSocket.size(), t.size() - kSocket.size() - 1);
      std::uint64_t inod = 0;
      if (std::from_chars(cifre.data(), cifre.data() + cifre.size(), inod).ec != std::errc()) {
        continue;
      }
      if (inoduri.contains(inod)) {
        d.pids.insert(pid);
        d.gasite.insert(inod);
      }
    }
  }
  return d;
}

}  // namespace

Poate<Ascultatori> ascultatoriiPortului(std::uint16_t port) {
  auto diagnostic = detaliu::socketiiDinDiagnostic(port);
  const std::set<std::uint64_t> inoduri =
      diagnostic ? std::move(*diagnostic) : detaliu::socketiiDinTabele(port);
  if (inoduri.empty()) return Ascultatori{};

  const Detinatori d = detinatorii(inoduri);
  if (d.gasite.size() != inoduri.size()) {
    return Esec("socketul care ascultă pe 127.0.0.1:" + std::to_string(port) +
                " nu are un proces care să se poată cerceta");
  }
  Ascultatori a;
  for (const pid_t pid : d.pids) {
    const std::string cale = "/proc/" + std::to_string(pid) + "/exe";
    std::error_code ec;
    const fs::path p = fs::read_symlink(cale, ec);
    if (ec) return Esec(platforma::EroareFisier("readlink", cale, ec));
    a.exe.push_back(platforma::TextCale(p));
  }
  return a;
}

bool ruleazaExecutabilul(const std::string& exe) {
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return false;
  while (const dirent* intrare = readdir(proc.get())) {
    const std::string_view nume = intrare->d_name;
    if (nume.empty() || nume.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/" + std::string(nume) + "/exe", ec);
    if (!ec && aceeasiCale(platforma::TextCale(p), exe)) return true;
  }
  return false;
}

bool aceeasiCale(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(platforma::CaleDin(a), ea);
  const fs::path cb = fs::weakly_canonical(platforma::CaleDin(b), eb);
  if (ea || eb) return a == b;
  return ca == cb;
}

}  // namespace vidovurodore
