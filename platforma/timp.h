// Wall-clock instants with their UTC offset, durations, and RFC 3339 text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platforma/eroare.h"

namespace platforma {

using Durata = std::chrono::nanoseconds;

// An instant and the local offset of the moment it was taken. The default value
// is the year-1 instant 0001-01-01T00:00:00Z, which stands for "not set".
class Timp {
 public:
  constexpr Timp() = default;

  // Seconds and nanoseconds since the Unix epoch, and the offset east of UTC. Seconds outside
  // the years 1 to 9999 are saturated to the nearest end of that range.
  static Timp DinUnix(std::int64_t secunde, std::int32_t nanosecunde = 0, std::int32_t decalaj = 0);
  // The wall clock now, with the local time zone's offset.
  static Timp Acum();

  bool zero() const { return sec_ == 0 && nsec_ == 0; }
  std::int64_t unix() const { return sec_ - kEpocaUnix; }
  std::int32_t nanosecunde() const { return nsec_; }
  std::int32_t decalaj() const { return decalaj_; }

  Timp plus(Durata d) const;
  // this - t, saturated to the range of Durata.
  Durata minus(const Timp& t) const;
  bool inainte(const Timp& t) const;
  bool dupa(const Timp& t) const { return t.inainte(*this); }

  // Same instant and same offset.
  bool operator==(const Timp&) const = default;

  // RFC 3339 with up to nine fractional digits, trailing zeros dropped, "Z" for
  // a zero offset.
  std::string rfc3339() const;
  // The local date and time as "yyyy/mm/dd hh:mm:ss" (log lines).
  std::string dataSiOra() const;

  // Seconds from 0001-01-01 to 1970-01-01.
  static constexpr std::int64_t kEpocaUnix = 62135596800;
  // The range of Unix seconds that DinUnix keeps: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
  static constexpr std::int64_t kUnixMinim = -kEpocaUnix;
  static constexpr std::int64_t kUnixMaxim = 253402300799;

 private:
  std::int64_t sec_ = 0;  // seconds since 0001-01-01T00:00:00Z
  std::int32_t nsec_ = 0;
  std::int32_t decalaj_ = 0;
};

// RFC 3339 date and time: date, "T", time with seconds, optional fraction,
// then "Z" or a numeric offset.
[[nodiscard]] Poate<Timp> CitesteRfc3339(std::string_view text);

// The local UTC offset, in seconds, at the given Unix second (platform).
std::int32_t DecalajLocal(std::int64_t unix);

}  // namespace platforma
