// The time zone of this test process on Windows: the system's, which a process cannot change for
// itself. Wine makes it from the Unix TZ it starts with, so the test command sets TZ; on Windows
// the machine's zone is set to Bucharest's.
#include <windows.h>

#include <string>

#include "tests/suport/fus_orar.h"
#include "tests/suport/variabila_mediu.h"

namespace suport {

FusBucuresti::FusBucuresti() {
  TIME_ZONE_INFORMATION z{};
  if (GetTimeZoneInformation(&z) == TIME_ZONE_ID_INVALID || z.Bias != -120 ||
      z.DaylightBias != -60 || z.DaylightDate.wMonth != 3 || z.StandardDate.wMonth != 10) {
    eroare_ = "the system's time zone is not Bucharest's (bias " + std::to_string(z.Bias) +
              "): start this program with TZ=Europe/Bucharest under Wine, or set the zone";
  }
}

FusBucuresti::~FusBucuresti() = default;

}  // namespace suport
