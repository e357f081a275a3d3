// A copy of the fake agent as a listener on loopback, for the tests of the agent's port check.
#pragma once

#include <memory>
#include <string>

namespace vidovurodore::test {

// The fake agent built with the tests, as this platform names it; empty when it is not built.
std::string AgentulFals();

// A started program, ended with the object.
class ProcesAscultator {
 public:
  virtual ~ProcesAscultator() = default;
};

// A copy of the fake agent started on a port of its own choosing (NUBRISK_PORT=0), and that port,
// read back from its "servesc pe 127.0.0.1:<port>" line; port 0 when it did not serve within 30 s.
struct AscultatorPornit {
  std::unique_ptr<ProcesAscultator> proces;
  int port = 0;
};
AscultatorPornit PornesteAgentulFals(const std::string& exe);

// The platform's start of `exe` with NUBRISK_PORT=0 and its standard output into `iesire`.
std::unique_ptr<ProcesAscultator> PornesteCuIesirea(const std::string& exe,
                                                    const std::string& iesire);

}  // namespace vidovurodore::test
