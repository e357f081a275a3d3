// The service runs while some process holds the lock file of service mode.
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

std::string CaleLacatServiciu(const std::string& dir) {
  return platforma::Alatura(dir, "serviciu.lacat");
}

bool serviciulEInregistrat(const std::string& dir) {
  return platforma::Exista(CaleLacatServiciu(dir));
}

bool serviciulRuleaza(const std::string& dir) {
  const Fd lacat{open(CaleLacatServiciu(dir).c_str(), O_RDONLY | O_CLOEXEC)};
  if (!lacat.valid()) return false;
  if (flock(lacat.get(), LOCK_SH | LOCK_NB) == 0) {
    flock(lacat.get(), LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

}  // namespace vidovurodore
