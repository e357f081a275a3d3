// The service control manager as tests under Wine need it: settled before a test starts a
// service of its own, a service's state and the wait for one, a service removed after a test.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace suport {

// The service's state as the service control manager reports it (SERVICE_RUNNING and so on),
// the process that runs it, and while a start or stop is pending its check point and wait hint.
struct StareServiciu {
  unsigned long stare = 0;
  unsigned long pid = 0;
  unsigned long punctControl = 0;
  unsigned long asteptareMs = 0;
};
// nullopt when there is no such service.
std::optional<StareServiciu> StareaServiciului(const std::string& nume);
// Waits until the service is in `stare`, at most `limita`.
[[nodiscard]] bool AsteaptaServiciul(const std::string& nume, unsigned long stare,
                                     std::chrono::milliseconds limita);
// Stops and deletes the service without the program under test, whatever state it is in.
void StergeServiciul(const std::string& nume);

// Waits until no service of the machine is starting or stopping, at most `limita`: in a fresh
// Wine prefix the system's own services are still being started when the tests begin, and a
// service started meanwhile waits behind them. False when they did not settle in time.
[[nodiscard]] bool AsteaptaServiciileSistemului(std::chrono::milliseconds limita);

}  // namespace suport
