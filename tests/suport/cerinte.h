// What a test needs of the machine (root, the user nobody, nginx, a tmpfs, a display, Wine): a test
// whose prerequisite is missing is skipped on a developer's machine and fails under CI, where the
// machine is prepared for every test and a skip would hide a test that never ran.
#pragma once

#include <gtest/gtest.h>

namespace suport {

// True when the environment says CI=true.
bool SubCI();

}  // namespace suport

// Skips the test with `motiv` when `conditie` does not hold; under CI fails it instead.
#define VIDOVURODORE_CERE(conditie, motiv)                                            \
  do {                                                                                \
    if (!(conditie)) {                                                                \
      if (::suport::SubCI()) GTEST_FAIL() << "missing under CI (CI=true): " << motiv; \
      GTEST_SKIP() << motiv;                                                          \
    }                                                                                 \
  } while (0)
