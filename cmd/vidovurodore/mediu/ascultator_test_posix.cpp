// The fake agent as a listener on POSIX: a child process told to pick its port, its output in a
// file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>

#include "cmd/vidovurodore/mediu/ascultator_test.h"
#include "cmd/vidovurodore/os/copil_posix.h"
#include "cmd/vidovurodore/os/fd_posix.h"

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

std::unique_ptr<ProcesAscultator> PornesteCuIesirea(const std::string& exe,
                                                    const std::string& iesire) {
  std::vector<std::string> mediu;
  for (char** v = environ; *v != nullptr; ++v) {
    if (!std::string_view(*v).starts_with("NUBRISK_PORT=")) mediu.emplace_back(*v);
  }
  mediu.push_back("NUBRISK_PORT=0");
  const Fd fisier(::open(iesire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  EXPECT_GE(fisier.get(), 0) << iesire;
  if (fisier.get() < 0) return nullptr;
  auto c = posix::Copil::Porneste({.exe = exe,
                                   .argumente = {},
                                   .mediu = mediu,
                                   .director = "",
                                   .ca = std::nullopt,
                                   .sesiuneNoua = false,
                                   .iesire = fisier.get()});
  EXPECT_TRUE(c) << c.error().text();
  if (!c) return nullptr;
  return std::make_unique<CopilAscultator>(std::move(*c));
}

}  // namespace vidovurodore::test
