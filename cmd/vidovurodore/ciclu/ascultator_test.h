// A copy of the fake agent as a listener on loopback, for the tests of the agent's port check.
#pragma once

#include <memory>
#include <string>

namespace vidovurodore::test {

// The fake agent built with the tests, as this platform names it; empty when it is not built.
std::string AgentulFals();

// A program started with NUBRISK_PORT set to `port`, ended with the object.
class ProcesAscultator {
 public:
  virtual ~ProcesAscultator() = default;
};
std::unique_ptr<ProcesAscultator> PornesteAscultator(const std::string& exe, int port);

}  // namespace vidovurodore::test
