// The quoting read back by the Windows command-line parser itself.
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include "cmd/vidovurodore/os/procese.h"
#include "platforma/text_windows.h"

namespace vidovurodore {
namespace {

TEST(CitatArgument, CititInapoiDeWindows) {
  const std::vector<std::string> argumente = {"garda", "",         "a b",   "q\"uote", "cale\\",
                                              "x y\\", "a\\\\\"b", "ăș țî", "tab\tx",  "rând\nnou"};
  const std::wstring linie = platforma::Lat(LinieDeComanda("C:\\a b\\v.exe", argumente));
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(linie.c_str(), &n);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(n, int(argumente.size()) + 1);
  EXPECT_EQ(platforma::Ingust(argv[0]), "C:\\a b\\v.exe");
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    EXPECT_EQ(platforma::Ingust(argv[i + 1]), argumente[i]);
  }
  LocalFree(argv);
}

}  // namespace
}  // namespace vidovurodore
