// Child processes on POSIX: started by exec from arguments prepared before fork, owned until
// reaped.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore::posix {

using platforma::Durata;
using platforma::Poate;
using vidovurodore::Fd;

// pidfds through the system calls: glibc 2.36 declares its wrappers without C linkage.
inline int pidfdDeschide(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
inline int pidfdSemnal(int pidfd, int semnal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, semnal, nullptr, 0));
}

// A user's rights: taken on by the child only when the caller runs as root.
struct Identitate {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> grupuri;
};

// How a child is started. Arguments are passed as they are, without a shell.
struct Lansare {
  std::string exe;
  std::vector<std::string> argumente;             // after the program's own name
  std::optional<std::vector<std::string>> mediu;  // "NUME=valoare"; none: the caller's
  std::string director;                           // empty: the caller's
  std::optional<Identitate> ca;
  bool sesiuneNoua = false;
  int iesire = -1;  // becomes standard output; -1: the null device
};

// A running child with a pidfd; killed and reaped when its owner lets go of it unreaped.
class Copil {
 public:
  [[nodiscard]] static Poate<Copil> Porneste(const Lansare& l);
  Copil(Copil&& alt) noexcept : pid_(std::exchange(alt.pid_, -1)), pidfd_(std::move(alt.pidfd_)) {}
  Copil& operator=(Copil&&) = delete;
  ~Copil() { omoara(); }

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_.get(); }
  // Reaps the child, which must have ended; its exit code, or 128 + the signal that ended it.
  int culege();
  // SIGKILL and reap; nothing when already reaped.
  void omoara();

 private:
  Copil(pid_t pid, Fd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  pid_t pid_ = -1;  // -1 once reaped
  Fd pidfd_;
};

// How a run with a time limit ended.
struct Terminare {
  bool expirat = false;  // killed at the limit
  int cod = 0;
};

// Runs the program until it ends or `limita` passes, when it is killed. With `iesire`, its
// standard output is collected there, at most `plafon` bytes.
[[nodiscard]] Poate<Terminare> RuleazaCuLimita(Lansare l, Durata limita,
                                               std::string* iesire = nullptr,
                                               std::size_t plafon = 65536);

// Starts the program in a session of its own, reparented to init, and does not wait for it.
[[nodiscard]] Poate<void> PornesteDetasat(const Lansare& l);

}  // namespace vidovurodore::posix
