// The local UTC offset from the Windows time zone settings.
#include <time.h>

#include "platforma/timp.h"

namespace platforma {

std::int32_t DecalajLocal(std::int64_t unix) {
  const __time64_t t = unix;
  struct tm local {};
  if (_localtime64_s(&local, &t) != 0) return 0;
  // The local civil time read back as if it were UTC differs from t by the offset.
  const __time64_t caUtc = _mkgmtime64(&local);
  if (caUtc == -1) return 0;
  return static_cast<std::int32_t>(caUtc - t);
}

}  // namespace platforma
