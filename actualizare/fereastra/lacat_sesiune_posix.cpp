// The session lock on POSIX: an exclusive lock on a lock file of the user (the uid
// stands for the session), in the user's runtime folder or else /tmp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "actualizare/fereastra/lacat_sesiune.h"

namespace actualizare::fereastra {

struct LacatSesiune::Maner {
  int fd = -1;
  ~Maner() {
    if (fd >= 0) close(fd);
  }
};

LacatSesiune::LacatSesiune(Stare s, std::unique_ptr<Maner> m) : stare_(s), maner_(std::move(m)) {}
LacatSesiune::LacatSesiune(LacatSesiune&&) noexcept = default;
LacatSesiune& LacatSesiune::operator=(LacatSesiune&&) noexcept = default;
LacatSesiune::~LacatSesiune() = default;

LacatSesiune LacatSesiune::Ia() {
  const char* rulare = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = rulare && *rulare ? rulare : "/tmp";
  const uid_t uid = getuid();
  const std::string cale = dir + "/vidovurodore-fereastra-" + std::to_string(uid) + ".lacat";
  auto m = std::make_unique<Maner>();
  // A shared folder: never follow a link, and only trust a file this user owns.
  m->fd = open(cale.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st {};
  if (m->fd < 0 || fstat(m->fd, &st) != 0 || st.st_uid != uid) {
    return LacatSesiune(Stare::Indisponibil, nullptr);
  }
  if (flock(m->fd, LOCK_EX | LOCK_NB) != 0) {
    return LacatSesiune(errno == EWOULDBLOCK ? Stare::Ocupat : Stare::Indisponibil, nullptr);
  }
  return LacatSesiune(Stare::Luat, std::move(m));
}

}  // namespace actualizare::fereastra
