// The time zone set for this process alone: TZ, read again by tzset.
#include <time.h>

#include "tests/suport/fus_orar.h"
#include "tests/suport/variabila_mediu.h"

namespace suport {

FusBucuresti::FusBucuresti() : tz_(std::make_unique<VariabilaTemporara>("TZ", "Europe/Bucharest")) {
  // localtime_r reads TZ only after tzset.
  ::tzset();
}

FusBucuresti::~FusBucuresti() {
  tz_.reset();
  ::tzset();
}

}  // namespace suport
