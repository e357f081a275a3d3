// A package file read at chosen offsets, a block at a time, for the publisher check on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "platforma/eroare.h"

namespace vidovurodore::authenticode {

using platforma::Poate;

// The bytes of a package are read in blocks of this size: a check holds one block of the file
// at a time, whatever the file's size, besides the signature itself.
inline constexpr std::size_t kBloc = 1 << 20;

// A package file read at chosen offsets.
class FisierPachet {
 public:
  [[nodiscard]] static Poate<FisierPachet> Deschide(const std::string& cale);

  std::uint64_t marime() const { return marime_; }

  // Exactly the `n` bytes at `poz`, which the caller knows to lie inside the file.
  [[nodiscard]] Poate<std::string> citeste(std::uint64_t poz, std::size_t n) const;

  // Hands the bytes [de, pana) to `ia`, a block at a time, all through one buffer.
  [[nodiscard]] Poate<void> parcurge(std::uint64_t de, std::uint64_t pana,
                                     const std::function<Poate<void>(std::string_view)>& ia) const;

 private:
  FisierPachet(Fd fd, std::string cale, std::uint64_t marime)
      : fd_(std::move(fd)), cale_(std::move(cale)), marime_(marime) {}

  // The `n` bytes at `poz` into `b`, whose room is kept for the next read.
  [[nodiscard]] Poate<void> citesteIn(std::uint64_t poz, std::size_t n, std::string& b) const;

  Fd fd_;
  std::string cale_;
  std::uint64_t marime_;
};

}  // namespace vidovurodore::authenticode
