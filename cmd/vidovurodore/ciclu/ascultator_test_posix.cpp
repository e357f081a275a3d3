// The fake agent as a listener on POSIX: a child process with the port in its environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include "cmd/vidovurodore/ciclu/ascultator_test.h"
#include "cmd/vidovurodore/os/copil_posix.h"

extern char** environ;

namespace vidovurodore::test {
namespace {

class CopilAscultator final : public ProcesAscultator {
 public:
  explicit CopilAscultator(posix::Copil c) : c_(std::move(c)) {}

 private:
  posix::Copil c_;  // killed and reaped with the object
};

}  // namespace

std::string AgentulFals() {
  return VIDOVURODORE_AGENT_FALS;
}

std::unique_ptr<ProcesAscultator> PornesteAscultator(const std::string& exe, int port) {
  std::vector<std::string> mediu;
  for (char** v = environ; *v != nullptr; ++v) mediu.emplace_back(*v);
  mediu.push_back("NUBRISK_PORT=" + std::to_string(port));
  auto c = posix::Copil::Porneste({.exe = exe,
                                   .argumente = {},
                                   .mediu = mediu,
                                   .director = "",
                                   .ca = std::nullopt,
                                   .sesiuneNoua = false,
                                   .iesire = -1});
  EXPECT_TRUE(c) << c.error().text();
  if (!c) return nullptr;
  return std::make_unique<CopilAscultator>(std::move(*c));
}

}  // namespace vidovurodore::test
