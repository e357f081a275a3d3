// The guard's primitives on POSIX: agents found in /proc by executable name, sessions as uids.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_os.h"

namespace vidovurodore {

// One agent process as /proc shows it: its session is its owner's uid.
struct ProcesGasit {
  pid_t pid = 0;
  uid_t uid = 0;
};

// The agent processes in /proc, recognised by their executable's file name; processes that end
// while they are read are left out. An error when /proc cannot be read.
[[nodiscard]] Poate<std::vector<ProcesGasit>> agentiiDinProc();

// Sets a stop event the POSIX way: SIGTERM to the agent processes of the event's session (its uid),
// or to all of them for the global event; only to those `vizibil` accepts, when it is given.
[[nodiscard]] Poate<void> semnaleazaEvenimentulPosix(const std::string& nume,
                                                     const std::function<bool(pid_t)>& vizibil);

class primitivePosix final : public primitiveComune {
 public:
  // `vizibil` narrows the agent processes that this instance lists and signals; all when empty.
  // Tests narrow it to their own children, so that other agents on the machine are left alone.
  explicit primitivePosix(OptiuniPrimitive o, std::function<bool(pid_t)> vizibil = {});

  bool VidovurodoreulRuleaza() override;
  [[nodiscard]] Poate<void> Omoara(const actualizare::procesAgent& p) override;
  [[nodiscard]] Poate<std::vector<actualizare::procesAgent>> ProceseleAgentului() override;
  bool Traieste(const actualizare::procesAgent& p) override;

 protected:
  [[nodiscard]] Poate<void> semnaleazaEvenimentul(const std::string& nume) override {
    return semnaleazaEvenimentulPosix(nume, vizibil_);
  }

 private:
  std::function<bool(pid_t)> vizibil_;
};

}  // namespace vidovurodore
