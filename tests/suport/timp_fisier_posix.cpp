// The last-write time by utimensat, to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/suport/timp_fisier.h"

namespace suport {

void PuneTimpulScrierii(const std::string& cale, std::int64_t valoare) {
  const timespec timpi[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(valoare / 1000000000), valoare % 1000000000}};
  if (utimensat(AT_FDCWD, cale.c_str(), timpi, 0) != 0) {
    throw std::runtime_error("utimensat " + cale + ": " + std::strerror(errno));
  }
}

}  // namespace suport
