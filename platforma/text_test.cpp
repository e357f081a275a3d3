// Quoted texts, texts of durations and lists, and trimming.
#include "platforma/text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace platforma {
namespace {

using namespace std::chrono_literals;

TEST(Text, Citat) {
  const std::pair<std::string, std::string> cazuri[] = {
      {"", R"("")"},
      {"2.0.15", R"("2.0.15")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t\a\b\f\v", R"("\n\r\t\a\b\f\v")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"versiune invalidă ș", R"("versiune invalidă ș")"},
      {"\xff", R"("\xff")"},
      {"\xc3", R"("\xc3")"},
      {"\u2028", R"("\u2028")"},
  };
  for (const auto& [in, out] : cazuri) EXPECT_EQ(Citat(in), out) << in;
}

TEST(Text, Durata) {
  const std::pair<Durata, const char*> cazuri[] = {
      {0s, "0s"},        {1min, "1m0s"},        {10min, "10m0s"},
      {3min, "3m0s"},    {90s, "1m30s"},        {1500ms, "1.5s"},
      {5s, "5s"},        {20s, "20s"},          {250ms, "250ms"},
      {1h, "1h0m0s"},    {26h + 3s, "26h0m3s"}, {1ns, "1ns"},
      {1500ns, "1.5µs"}, {-90s, "-1m30s"},      {9min + 55s, "9m55s"},
  };
  for (const auto& [d, text] : cazuri) EXPECT_EQ(TextDurata(d), text);
}

TEST(Text, ListeBooleeneSpatii) {
  EXPECT_EQ(TextLista(std::vector<int>{1, 3}, [](int i) { return std::to_string(i); }), "[1 3]");
  EXPECT_EQ(TextLista(std::vector<std::string>{}, [](auto& s) { return s; }), "[]");
  EXPECT_EQ(TextBool(true), "true");
  EXPECT_EQ(Curata(" \t abc \r\n"), "abc");
  EXPECT_EQ(Curata(" \n "), "");
}

}  // namespace
}  // namespace platforma
