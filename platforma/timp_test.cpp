// RFC 3339 reading and writing, the unset instant, and saturated differences.
#include "platforma/timp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <utility>

#include "tests/suport/fus_orar.h"

namespace platforma {
namespace {

using namespace std::chrono_literals;

TEST(Rfc3339, CitireSiScriere) {
  struct Caz {
    const char* text;
    std::int64_t unix;
    std::int32_t ns, decalaj;
    const char* scris;  // nullptr: the same text
  };
  const Caz cazuri[] = {
      {"0001-01-01T00:00:00Z", -Timp::kEpocaUnix, 0, 0, nullptr},
      {"1970-01-01T00:00:00Z", 0, 0, 0, nullptr},
      {"2026-12-15T11:05:29+02:00", 1797325529, 0, 7200, nullptr},
      {"2026-12-15T11:05:29.5-03:30", 1797345329, 500000000, -12600, nullptr},
      {"2026-12-15T09:05:29.000000001Z", 1797325529, 1, 0, nullptr},
      {"2026-12-15T09:05:29.1234567891Z", 1797325529, 123456789, 0,
       "2026-12-15T09:05:29.123456789Z"},
      {"2026-12-15T09:05:29.120Z", 1797325529, 120000000, 0, "2026-12-15T09:05:29.12Z"},
      {"2026-12-15T09:05:29+00:00", 1797325529, 0, 0, "2026-12-15T09:05:29Z"},
      {"2024-02-29T23:59:59Z", 1709251199, 0, 0, nullptr},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.text);
    auto t = CitesteRfc3339(c.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->unix(), c.unix);
    EXPECT_EQ(t->nanosecunde(), c.ns);
    EXPECT_EQ(t->decalaj(), c.decalaj);
    EXPECT_EQ(t->rfc3339(), c.scris ? c.scris : c.text);
  }
  EXPECT_TRUE(CitesteRfc3339("0001-01-01T00:00:00Z")->zero());
  EXPECT_EQ(Timp().rfc3339(), "0001-01-01T00:00:00Z");
}

TEST(Rfc3339, Refuzate) {
  for (const char* rau :
       {"", "2026-12-15", "2026-12-15T11:05:29", "2026-12-15t11:05:29Z", "2026-12-15 11:05:29Z",
        "2026-12-15T11:05Z", "2026-13-15T11:05:29Z", "2023-02-29T11:05:29Z", "2026-12-15T24:00:00Z",
        "2026-12-15T11:60:00Z", "2026-12-15T11:05:60Z", "2026-12-15T11:05:29.Z",
        "2026-12-15T11:05:29+0200", "2026-12-15T11:05:29+24:00", "2026-12-15T11:05:29z",
        "2026-12-15T11:05:29Z ", " 2026-12-15T11:05:29Z", "26-12-15T11:05:29Z"}) {
    EXPECT_FALSE(CitesteRfc3339(rau)) << rau;
  }
}

TEST(Timp, DiferenteSaturateSiOrdine) {
  const Timp a = Timp::DinUnix(1797325529, 999999999, 7200);
  const Timp b = a.plus(1ns);
  EXPECT_EQ(b.unix(), 1797325530);
  EXPECT_EQ(b.nanosecunde(), 0);
  EXPECT_EQ(b.minus(a), 1ns);
  EXPECT_EQ(a.plus(-1500ms).minus(a), -1500ms);
  EXPECT_TRUE(a.inainte(b));
  EXPECT_TRUE(b.dupa(a));
  // Same instant, other offset: not earlier, and zero apart.
  const Timp c = Timp::DinUnix(1797325529, 999999999, 0);
  EXPECT_FALSE(a.inainte(c));
  EXPECT_EQ(a.minus(c), 0ns);
  EXPECT_EQ(a.minus(Timp()), Durata(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(Timp().minus(a), Durata(std::numeric_limits<std::int64_t>::min()));
}

// Counts from outside may be any 64-bit value: they end at the years 1 and 9999, never
// overflow, and still order and subtract.
TEST(Timp, DinUnixSaturatLaAnii1Si9999) {
  constexpr auto maxim = std::numeric_limits<std::int64_t>::max();
  constexpr auto minim = std::numeric_limits<std::int64_t>::min();
  const Timp sus = Timp::DinUnix(maxim, 999999999);
  EXPECT_EQ(sus, Timp::DinUnix(Timp::kUnixMaxim, 999999999));
  EXPECT_EQ(sus.rfc3339(), "9999-12-31T23:59:59.999999999Z");
  EXPECT_EQ(Timp::DinUnix(minim), Timp());
  EXPECT_EQ(Timp::DinUnix(minim).rfc3339(), "0001-01-01T00:00:00Z");
  const Timp acum = Timp::DinUnix(1797325529);
  EXPECT_LT(acum.minus(sus), std::chrono::nanoseconds(0));
  EXPECT_TRUE(acum.inainte(sus));
  EXPECT_EQ(sus.minus(Timp::DinUnix(minim)), Durata(maxim));
}

// Offsets of a zone that is not UTC, on both sides of its changes of daylight saving time.
TEST(Timp, DecalajulLocalPesteSchimbareaOrei) {
  const suport::FusBucuresti fus;
  ASSERT_EQ(fus.eroare(), "");
  const std::pair<std::int64_t, std::int32_t> cazuri[] = {
      {1774745999, 7200},   // 2026-03-29 02:59:59 +02:00
      {1774746000, 10800},  // 2026-03-29 04:00:00 +03:00
      {1792889999, 10800},  // 2026-10-25 03:59:59 +03:00
      {1792890000, 7200},   // 2026-10-25 03:00:00 +02:00
      {Timp::kUnixMaxim, 7200},
  };
  for (const auto& [unix, decalaj] : cazuri) {
    EXPECT_EQ(DecalajLocal(unix), decalaj) << unix;
  }
  EXPECT_EQ(Timp::DinUnix(1774746000, 0, DecalajLocal(1774746000)).rfc3339(),
            "2026-03-29T04:00:00+03:00");
  EXPECT_EQ(Timp::DinUnix(1792890000, 0, DecalajLocal(1792890000)).dataSiOra(),
            "2026/10/25 03:00:00");

  const Timp t = Timp::Acum();
  EXPECT_TRUE(t.decalaj() == 7200 || t.decalaj() == 10800) << t.rfc3339();
  auto citit = CitesteRfc3339(t.rfc3339());
  ASSERT_TRUE(citit);
  EXPECT_EQ(*citit, t);
  EXPECT_EQ(Timp::DinUnix(1797325529, 0, 7200).dataSiOra(), "2026/12/15 11:05:29");
}

}  // namespace
}  // namespace platforma
