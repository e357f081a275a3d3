// The fake agent on POSIX: its folder from /proc, its uid as session, SIGTERM as stop request.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "tests/e2e/agent_fals.h"

namespace agent_fals {

std::string FolderulPropriu() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string Sesiunea() {
  return std::to_string(::getuid());
}

namespace {
sigset_t Semnale() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  return s;
}
}  // namespace

void PregatesteOprirea() {
  // Blocked here, before the server threads exist, so every thread inherits the
  // mask and only the main thread's sigtimedwait ever takes the signal.
  const sigset_t s = Semnale();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

bool AsteaptaOprirea(std::chrono::milliseconds limita) {
  const sigset_t s = Semnale();
  const auto sec = std::chrono::duration_cast<std::chrono::seconds>(limita);
  const timespec t{static_cast<time_t>(sec.count()),
                   static_cast<long>(std::chrono::nanoseconds(limita - sec).count())};
  return sigtimedwait(&s, nullptr, &t) > 0;
}

}  // namespace agent_fals
