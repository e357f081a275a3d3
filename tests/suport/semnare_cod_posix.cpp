// Host tools for the signing fixtures on Linux: the programs run directly.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/suport/semnare_cod.h"

extern char** environ;

namespace suport::detaliu {

std::string CaleGazda(const std::string& cale) {
  return cale;
}

std::string MarcaProcesului() {
  return "p" + std::to_string(getpid()) + "-";
}

int RuleazaPeGazda(const std::vector<std::string>& argumente, const std::string& jurnal) {
  struct Actiuni {
    posix_spawn_file_actions_t a;
    Actiuni() { posix_spawn_file_actions_init(&a); }
    ~Actiuni() { posix_spawn_file_actions_destroy(&a); }
  } actiuni;
  posix_spawn_file_actions_addopen(&actiuni.a, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actiuni.a, 1, jurnal.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actiuni.a, 1, 2);

  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int e = posix_spawnp(&pid, argv[0], &actiuni.a, nullptr, argv.data(), environ)) {
    throw std::runtime_error(argumente[0] + " nu pornește: " + std::strerror(e));
  }
  int stare = 0;
  while (waitpid(pid, &stare, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
  }
  if (!WIFEXITED(stare)) throw std::runtime_error(argumente[0] + " s-a oprit cu un semnal");
  return WEXITSTATUS(stare);
}

}  // namespace suport::detaliu
