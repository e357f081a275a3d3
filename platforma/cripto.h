// SHA-256 over streamed bytes, and plain Ed25519 (RFC 8032): verification, keys and signing.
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

using SemnaturaEd25519 = std::array<std::uint8_t, 64>;

// An Ed25519 private key: its 32-byte seed (RFC 8032) and the public key that follows from it.
// Only the publisher's tool holds one. The seed is never copied and is wiped from memory when
// the object goes, moved-from objects included.
class CheieEd25519 {
 public:
  // A fresh key from the system's random source.
  [[nodiscard]] static Poate<CheieEd25519> Genereaza();
  [[nodiscard]] static Poate<CheieEd25519> DinSamanta(std::span<const std::uint8_t, 32> samanta);
  // An unencrypted PKCS#8 "PRIVATE KEY" PEM block of an Ed25519 key, the form that Pem writes
  // and `openssl genpkey -algorithm ed25519` makes. The error never shows the key's bytes.
  [[nodiscard]] static Poate<CheieEd25519> DinPem(std::string_view pem);

  CheieEd25519(CheieEd25519&& alta) noexcept;
  CheieEd25519& operator=(CheieEd25519&& alta) noexcept;
  CheieEd25519(const CheieEd25519&) = delete;
  CheieEd25519& operator=(const CheieEd25519&) = delete;
  ~CheieEd25519();

  const std::array<std::uint8_t, 32>& publica() const { return publica_; }
  // The PKCS#8 PEM text: as secret as the key itself.
  std::string Pem() const;
  // Plain Ed25519 (deterministic): no pre-hashing, no context string.
  [[nodiscard]] Poate<SemnaturaEd25519> semneaza(std::string_view mesaj) const;

 private:
  CheieEd25519() = default;
  std::array<std::uint8_t, 32> samanta_{};
  std::array<std::uint8_t, 32> publica_{};
};

// Overwrites memory that held a secret, in a way the compiler cannot drop.
void StergeSecret(std::span<std::uint8_t> octeti);
void StergeSecret(std::string& text);

}  // namespace platforma
