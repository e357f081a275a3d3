// The local UTC offset from the C library's time zone data.
#include <time.h>

#include "platforma/timp.h"

namespace platforma {

std::int32_t DecalajLocal(std::int64_t unix) {
  const time_t t = static_cast<time_t>(unix);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace platforma
