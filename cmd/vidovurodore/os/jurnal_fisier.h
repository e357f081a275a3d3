// The log file "vidovurodore.log": one append per line, one older generation ".1" at 1 MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platforma/eroare.h"
#include "platforma/jurnal.h"

namespace vidovurodore {

inline constexpr std::int64_t kPlafonJurnal = 1048576;

// A file open for appending, closed when the owner goes (platform).
class FisierAdaugare {
 public:
  // Opens `cale` at its end, creating it with mode 0644 where modes exist.
  [[nodiscard]] static platforma::Poate<FisierAdaugare> Deschide(const std::string& cale);
  ~FisierAdaugare();
  FisierAdaugare(FisierAdaugare&& alt) noexcept;
  FisierAdaugare& operator=(FisierAdaugare&& alt) noexcept;

  // The size of the file now; 0 when it cannot be read.
  std::int64_t marime() const;
  // Appends all of `p` with one system write (repeated only after a short write).
  [[nodiscard]] platforma::Poate<std::size_t> adauga(std::string_view p);

 private:
  // A file descriptor or a HANDLE; -1 is the invalid value of both.
  explicit FisierAdaugare(std::intptr_t h) : h_(h) {}
  std::intptr_t h_ = -1;
};

// The writer behind the process-wide logger once the log file is started.
class jurnal final : public platforma::IesireJurnal {
 public:
  explicit jurnal(std::string caleFisier) : cale(std::move(caleFisier)) {}

  // One whole line: rotation when it would pass the cap, then one append. A file
  // that cannot be opened loses the line and reports it as written.
  [[nodiscard]] platforma::Poate<std::size_t> Write(std::string_view p);
  void scrie(std::string_view linie) override { (void)Write(linie); }
  void inchide();

 private:
  std::mutex mu;
  std::string cale;
  std::optional<FisierAdaugare> f;
  std::int64_t n = 0;
};

// Points the process-wide logger at "vidovurodore.log" in `dir` and returns the
// operation that closes the file. A folder that cannot be created leaves the
// logger as it was (standard error) and gives an operation that does nothing.
std::function<void()> pornesteJurnalul(const std::string& dir);

}  // namespace vidovurodore
