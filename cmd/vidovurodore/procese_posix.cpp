// Detached start on POSIX: a grandchild in a session of its own, reparented to init.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd/vidovurodore/procese.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

platforma::Poate<void> pornesteDetasatOS(const std::string& exe,
                                         const std::vector<std::string>& argumente) {
  // Everything exec needs is prepared before fork: the child only calls async-signal-safe
  // functions.
  const std::string dir = platforma::DirectorulLui(exe);
  std::vector<std::string> copii;
  copii.push_back(exe);
  copii.insert(copii.end(), argumente.begin(), argumente.end());
  std::vector<char*> argv;
  for (auto& a : copii) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    return platforma::Esec(std::string("pipe: ") + std::strerror(errno));
  }
  Fd citire{p[0]}, scriere{p[1]};

  const pid_t copil = fork();
  if (copil < 0) return platforma::Esec(std::string("fork: ") + std::strerror(errno));
  if (copil == 0) {
    setsid();
    const pid_t nepot = fork();
    if (nepot != 0) _exit(nepot < 0 ? 1 : 0);
    const int nul = open("/dev/null", O_RDWR);
    if (nul >= 0) {
      dup2(nul, 0);
      dup2(nul, 1);
      dup2(nul, 2);
    }
    int eroare = 0;
    if (chdir(dir.c_str()) != 0) {
      eroare = errno;
    } else {
      execv(exe.c_str(), argv.data());
      eroare = errno;
    }
    (void)!write(scriere.fd, &eroare, sizeof eroare);
    _exit(127);
  }
  close(scriere.fd);
  scriere.fd = -1;
  int stare = 0;
  while (waitpid(copil, &stare, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(stare) || WEXITSTATUS(stare) != 0) {
    return platforma::Esec("fork: procesul intermediar a eșuat");
  }
  int eroare = 0;
  ssize_t n;
  while ((n = read(citire.fd, &eroare, sizeof eroare)) < 0 && errno == EINTR) {
  }
  if (n == sizeof eroare) {
    return platforma::Esec("exec " + exe + ": " + std::strerror(eroare));
  }
  return {};
}

}  // namespace vidovurodore
