// The two POSIX sources of the listening sockets on a loopback port, for their tests.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace vidovurodore::detaliu {

// The inodes of the listening TCP sockets that would take a connection to 127.0.0.1:`port`,
// from the kernel's socket diagnostics; nothing when the kernel cannot answer.
std::optional<std::set<std::uint64_t>> socketiiDinDiagnostic(std::uint16_t port);
// The same from the tables /proc/net/tcp and /proc/net/tcp6.
std::set<std::uint64_t> socketiiDinTabele(std::uint16_t port);

}  // namespace vidovurodore::detaliu
