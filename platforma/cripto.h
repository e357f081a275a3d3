// SHA-256 over streamed bytes and plain Ed25519 verification (RFC 8032).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platforma/eroare.h"

namespace platforma {

using Amprenta = std::array<std::uint8_t, 32>;

// Incremental SHA-256; one object per digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void adauga(std::string_view bucata);
  // The digest of everything added; the object is spent afterwards.
  [[nodiscard]] Poate<Amprenta> termina();

 private:
  struct Stare;
  std::unique_ptr<Stare> s_;
};

// Lower-case hexadecimal of bytes.
std::string Hex(std::span<const std::uint8_t> octeti);

// Plain Ed25519: no pre-hashing, no context string.
[[nodiscard]] bool VerificaEd25519(std::span<const std::uint8_t, 32> cheie, std::string_view mesaj,
                                   std::span<const std::uint8_t, 64> semnatura);

}  // namespace platforma
