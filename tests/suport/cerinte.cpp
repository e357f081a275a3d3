// Whether the tests run under CI.
#include "tests/suport/cerinte.h"

#include "platforma/fisiere.h"

namespace suport {

bool SubCI() {
  return platforma::VariabilaMediu("CI") == "true";
}

}  // namespace suport
