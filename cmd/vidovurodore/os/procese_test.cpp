// Windows command-line quoting.
#include "cmd/vidovurodore/os/procese.h"

#include <gtest/gtest.h>

namespace vidovurodore {
namespace {

TEST(CitatArgument, Tabel) {
  const std::pair<std::string, std::string> cazuri[] = {
      {"garda", "garda"},
      {"", "\"\""},
      {"C:\\Program Files\\x.exe", "\"C:\\Program Files\\x.exe\""},
      {"a\"b", "\"a\\\"b\""},
      {"cale\\", "cale\\"},
      {"cu spatiu\\", "\"cu spatiu\\\\\""},
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
      {"ăș țî", "\"ăș țî\""},
      {"tab\tx", "\"tab\tx\""},
      // Only blanks and tabs separate arguments: a line break stays inside one unquoted.
      {"rând\nnou", "rând\nnou"},
  };
  for (const auto& [in, out] : cazuri) EXPECT_EQ(CitatArgument(in), out) << in;
  EXPECT_EQ(LinieDeComanda("C:\\a b\\v.exe", {"garda", "2.0.15", ""}),
            "\"C:\\a b\\v.exe\" garda 2.0.15 \"\"");
}

}  // namespace
}  // namespace vidovurodore
