// Who listens on a loopback port: the executables of the processes holding its listening sockets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// The full paths of the executables whose processes hold a listening TCP socket that would take
// a connection to 127.0.0.1:`port`: one bound to that address or to any address, IPv4 or IPv6
// (a dual-stack socket takes IPv4 connections too). Empty when nothing listens there. An error
// when a holder cannot be named: a process that cannot be inspected proves nothing.
[[nodiscard]] platforma::Poate<std::vector<std::string>> executabileleAscultatorilor(
    std::uint16_t port);

// Whether `a` and `b` name the same executable as this platform compares paths: without regard
// to case on Windows, with links resolved on POSIX.
bool aceeasiCale(const std::string& a, const std::string& b);

}  // namespace vidovurodore
