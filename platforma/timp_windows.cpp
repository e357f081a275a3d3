// The local UTC offset from the system's time zone as the machine is set, with the rules Windows
// holds for the local year.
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

namespace {

// The local time of `utc` under the zone's rules for `an`.
bool LocalInAnul(const DYNAMIC_TIME_ZONE_INFORMATION& fus, WORD an, const SYSTEMTIME& utc,
                 SYSTEMTIME& local) {
  TIME_ZONE_INFORMATION reguli{};
  if (fus.DynamicDaylightTimeDisabled) {
    // Automatic daylight saving switched off: the settings' own dates, which then name no change.
    reguli.Bias = fus.Bias;
    reguli.StandardBias = fus.StandardBias;
    reguli.DaylightBias = fus.DaylightBias;
    reguli.StandardDate = fus.StandardDate;
    reguli.DaylightDate = fus.DaylightDate;
  } else if (!GetTimeZoneInformationForYear(an, const_cast<DYNAMIC_TIME_ZONE_INFORMATION*>(&fus),
                                            &reguli)) {
    return false;
  }
  return SystemTimeToTzSpecificLocalTime(&reguli, &utc, &local);
}

}  // namespace

// The zone is the system's, not the C library's: that one would follow a TZ variable in the
// environment (with the United States' change dates), which a service must not. The zone's
// settings as the machine holds them now (GetDynamicTimeZoneInformation): with automatic daylight
// saving switched off they name no change dates and the standard offset holds all year; with it
// on, the rules are those of the year the local time falls in, which at New Year is not the UTC
// year. (SystemTimeToTzSpecificLocalTimeEx would choose the year itself, but under Wine it does not
// return for the last years a Timp holds.)
std::int32_t DecalajLocal(std::int64_t unix) {
  // FILETIME starts in 1601; before it, and after the last instant a Timp holds, no offset.
  if (unix < -11644473600LL || unix > Timp::kUnixMaxim) return 0;
  const auto utc = static_cast<std::uint64_t>(unix * 10000000LL + kEpocaFiletime);
  const FILETIME fu = DinIntervale(utc);
  SYSTEMTIME su{}, sl{};
  DYNAMIC_TIME_ZONE_INFORMATION fus{};
  FILETIME fl{};
  if (!FileTimeToSystemTime(&fu, &su) ||
      GetDynamicTimeZoneInformation(&fus) == TIME_ZONE_ID_INVALID ||
      !LocalInAnul(fus, su.wYear, su, sl)) {
    return 0;
  }
  // Across New Year the local year's own rules decide.
  if (sl.wYear != su.wYear && !LocalInAnul(fus, sl.wYear, su, sl)) return 0;
  if (!SystemTimeToFileTime(&sl, &fl)) return 0;
  const std::uint64_t local = (std::uint64_t{fl.dwHighDateTime} << 32) | fl.dwLowDateTime;
  return static_cast<std::int32_t>(
      (static_cast<std::int64_t>(local) - static_cast<std::int64_t>(utc)) / 10000000LL);
}

}  // namespace platforma
