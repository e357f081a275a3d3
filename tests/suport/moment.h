// An instant a test writes as RFC 3339 text.
#pragma once

#include <string_view>

#include "platforma/timp.h"

namespace suport {

// The instant `rfc3339` names; a text that does not parse fails the test and gives the zero time.
platforma::Timp La(std::string_view rfc3339);

}  // namespace suport
