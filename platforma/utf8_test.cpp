#include "platforma/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platforma {
namespace {

TEST(PrimulCaracter, SecventeBuneSiStricate) {
  struct Caz {
    std::string text;
    char32_t cod;  // 0 with lungime 0: refused
    std::size_t lungime;
  };
  const Caz cazuri[] = {
      {"a", U'a', 1},
      {"\x7f", 0x7F, 1},
      {"ăx", U'ă', 2},
      {"\xe2\x80\xa8", 0x2028, 3},
      {"\xef\xbf\xbd", 0xFFFD, 3},
      {"\xf0\x9f\x98\x80!", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"", 0, 0},
      {"\x80", 0, 0},              // continuation without a lead
      {"\xc3", 0, 0},              // cut short
      {"\xc3(", 0, 0},             // not a continuation
      {"\xc1\xab", 0, 0},          // overlong 'k'
      {"\xe0\x80\xaf", 0, 0},      // overlong '/'
      {"\xf0\x82\x82\xac", 0, 0},  // overlong U+20AC
      {"\xed\xa0\x80", 0, 0},      // surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80", 0, 0},
      {"\xff", 0, 0},
  };
  for (const auto& c : cazuri) {
    const auto r = PrimulCaracter(c.text);
    if (c.lungime == 0) {
      EXPECT_FALSE(r) << testing::PrintToString(c.text);
    } else {
      ASSERT_TRUE(r) << testing::PrintToString(c.text);
      EXPECT_EQ(r->cod, c.cod) << testing::PrintToString(c.text);
      EXPECT_EQ(r->lungime, c.lungime) << testing::PrintToString(c.text);
    }
  }
}

}  // namespace
}  // namespace platforma
