// The service control manager as tests under Wine need it: settled before a test starts a
// service of its own.
#pragma once

#include <chrono>

namespace suport {

// Waits until no service of the machine is starting or stopping, at most `limita`: in a fresh
// Wine prefix the system's own services are still being started when the tests begin, and a
// service started meanwhile waits behind them. False when they did not settle in time.
[[nodiscard]] bool AsteaptaServiciileSistemului(std::chrono::milliseconds limita);

}  // namespace suport
