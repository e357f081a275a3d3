// Who listens on a loopback port: the executables of the processes holding its listening sockets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// The holders of the listening TCP sockets that would take a connection to 127.0.0.1:`port`:
// bound to that address or to any address, IPv4 or IPv6 (a dual-stack socket takes IPv4
// connections too).
struct Ascultatori {
  std::vector<std::string> exe;  // the full paths of the holders' executables
  // Some socket's holder is not named by the system at all: Wine lists every socket without
  // its owner. Windows always names it, and Linux's /proc does for root.
  bool nenumiti = false;
};

// Nothing in `exe` when nothing listens there. An error when a holder is named but cannot be
// looked into: a process that cannot be inspected proves nothing.
[[nodiscard]] platforma::Poate<Ascultatori> ascultatoriiPortului(std::uint16_t port);

// Whether some running process runs the executable `exe`.
bool ruleazaExecutabilul(const std::string& exe);

// Whether `a` and `b` name the same executable as this platform compares paths: without regard
// to case on Windows, with links resolved on POSIX.
bool aceeasiCale(const std::string& a, const std::string& b);

}  // namespace vidovurodore
