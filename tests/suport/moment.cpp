// An instant a test writes as RFC 3339 text.
#include "tests/suport/moment.h"

#include <gtest/gtest.h>

namespace suport {

platforma::Timp La(std::string_view rfc3339) {
  auto t = platforma::CitesteRfc3339(rfc3339);
  if (!t) {
    ADD_FAILURE() << "not an RFC 3339 time: " << rfc3339;
    return {};
  }
  return *t;
}

}  // namespace suport
