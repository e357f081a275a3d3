// Typed JSON reading and the files' indented form.
#include "platforma/json.h"

#include <gtest/gtest.h>

namespace platforma {
namespace {

TEST(Json, CitireCuTipuri) {
  auto j = ParseazaJson(R"({"t": "x", "i": -3, "u": 18446744073709551615, "b": true,
                            "n": null, "mare": 9223372036854775808, "f": 1.0})");
  ASSERT_TRUE(j);
  CititorJson c;
  std::string t = "neschimbat", n = "neschimbat";
  std::int64_t i = 0;
  std::uint64_t u = 0;
  bool b = false;
  c.text(Camp(*j, "t"), "t", t);
  c.text(Camp(*j, "n"), "n", n);
  c.text(Camp(*j, "lipsa"), "lipsa", n);
  c.intreg(Camp(*j, "i"), "i", i);
  c.natural(Camp(*j, "u"), "u", u);
  c.boolean(Camp(*j, "b"), "b", b);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(t, "x");
  EXPECT_EQ(n, "neschimbat");
  EXPECT_EQ(i, -3);
  EXPECT_EQ(u, 18446744073709551615ULL);
  EXPECT_TRUE(b);

  struct Caz {
    const char* cheie;
    int tip;  // 0 integer, 1 natural, 2 text
  };
  for (const auto& [cheie, tip] :
       {Caz{"mare", 0}, Caz{"f", 0}, Caz{"i", 1}, Caz{"f", 1}, Caz{"i", 2}, Caz{"b", 0}}) {
    SCOPED_TRACE(cheie);
    CititorJson r;
    r.context("x.");
    if (tip == 0) r.intreg(Camp(*j, cheie), cheie, i);
    if (tip == 1) r.natural(Camp(*j, cheie), cheie, u);
    if (tip == 2) r.text(Camp(*j, cheie), cheie, t);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.eroare()->text().starts_with("\"x." + std::string(cheie) + "\": aștept "))
        << r.eroare()->text();
  }
}

TEST(Json, EroareaParserului) {
  auto j = ParseazaJson("{\"a\": ");
  ASSERT_FALSE(j);
  EXPECT_FALSE(j.error().text().starts_with("[json.exception"));
  EXPECT_FALSE(ParseazaJson(""));
}

TEST(Json, FormaIndentata) {
  JsonOrdonat j = JsonOrdonat::object();
  j["z"] = "<a & b>";
  j["a"] = {{"y", 1}, {"x", 2}};
  j["gol"] = JsonOrdonat::object();
  j["lista"] = {1, "doi"};
  j["ctl"] = std::string("\x01\n\u2028ș\"\\");
  EXPECT_EQ(ScrieJsonIndentat(j),
            "{\n"
            "  \"z\": \"\\u003ca \\u0026 b\\u003e\",\n"
            "  \"a\": {\n"
            "    \"y\": 1,\n"
            "    \"x\": 2\n"
            "  },\n"
            "  \"gol\": {},\n"
            "  \"lista\": [\n"
            "    1,\n"
            "    \"doi\"\n"
            "  ],\n"
            "  \"ctl\": \"\\u0001\\n\\u2028ș\\\"\\\\\"\n"
            "}");
  EXPECT_EQ(CitatJson("a\xff"
                      "b"),
            "\"a\\ufffdb\"");
}

}  // namespace
}  // namespace platforma
