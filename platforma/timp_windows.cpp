// The local UTC offset from the system's time zone, with the rules Windows holds for that year.
#include <windows.h>

#include "platforma/timp.h"

namespace platforma {

namespace {

// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpocaFiletime = 11644473600LL * 10000000LL;

FILETIME DinIntervale(std::uint64_t v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

}  // namespace

// The zone is the system's, not the C library's: that one would follow a TZ variable in the
// environment (with the United States' change dates), which a service must not.
std::int32_t DecalajLocal(std::int64_t unix) {
  // FILETIME starts in 1601; before it, and after the last instant a Timp holds, no offset.
  if (unix < -11644473600LL || unix > Timp::kUnixMaxim) return 0;
  const auto utc = static_cast<std::uint64_t>(unix * 10000000LL + kEpocaFiletime);
  const FILETIME fu = DinIntervale(utc);
  SYSTEMTIME su{}, sl{};
  TIME_ZONE_INFORMATION fus{};
  FILETIME fl{};
  if (!FileTimeToSystemTime(&fu, &su) || !GetTimeZoneInformationForYear(su.wYear, nullptr, &fus) ||
      !SystemTimeToTzSpecificLocalTime(&fus, &su, &sl) || !SystemTimeToFileTime(&sl, &fl)) {
    return 0;
  }
  const std::uint64_t local = (std::uint64_t{fl.dwHighDateTime} << 32) | fl.dwLowDateTime;
  return static_cast<std::int32_t>(
      (static_cast<std::int64_t>(local) - static_cast<std::int64_t>(utc)) / 10000000LL);
}

}  // namespace platforma
