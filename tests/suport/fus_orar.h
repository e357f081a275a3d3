// The local time zone of this test process: Europe/Bucharest, whose offset changes twice a year.
#pragma once

#include <memory>
#include <string>

namespace suport {

class VariabilaTemporara;

// While it lives, the process's local time is Europe/Bucharest (+02:00 in winter, +03:00 from
// the last Sunday of March to the last Sunday of October), so offsets are non-zero and change.
// Where the process cannot change its own zone, the test command starts it with TZ set;
// `eroare()` then says what is missing (empty when the zone is in force).
class FusBucuresti {
 public:
  FusBucuresti();
  ~FusBucuresti();
  FusBucuresti(const FusBucuresti&) = delete;
  FusBucuresti& operator=(const FusBucuresti&) = delete;

  const std::string& eroare() const { return eroare_; }

 private:
  std::string eroare_;
  std::unique_ptr<VariabilaTemporara> tz_;
};

}  // namespace suport
