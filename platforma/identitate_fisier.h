// Which file a path names and when it last changed: what tells a later look that a file read
// once is still the same file with the same content.
#pragma once

#include <cstdint>
#include <string>

#include "platforma/eroare.h"

namespace platforma {

struct IdentitateFisier {
  // The file itself. Linux: the device and the inode (in `idJos`); Windows: the volume's serial
  // number and the 128-bit file ID.
  std::uint64_t volum = 0;
  std::uint64_t idSus = 0;
  std::uint64_t idJos = 0;
  std::int64_t octeti = 0;
  // Counts in the platform's own unit and epoch (Linux: nanoseconds; Windows: the 100 ns of a
  // FILETIME): the last write of the content, and the last
  // change of the file (content or attributes) as the file system keeps it apart: Linux's ctime,
  // which no one but the kernel sets, and Windows' ChangeTime, which whoever may write the file
  // can set too.
  std::int64_t scrisLa = 0;
  std::int64_t schimbatLa = 0;
  bool operator==(const IdentitateFisier&) const = default;
};

// The identity of the file at `cale`, without reading it and without locking it from others.
[[nodiscard]] Poate<IdentitateFisier> IdentitateaFisierului(const std::string& cale);

}  // namespace platforma
