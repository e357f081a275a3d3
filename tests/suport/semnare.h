// Ed25519 key pairs and signatures made at test time, and standard base64 for them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace suport {

struct PerecheEd25519 {
  std::array<std::uint8_t, 32> publica{};
  // The private key as RFC 8032 defines it (the 32-byte seed).
  std::array<std::uint8_t, 32> samanta{};
};

// A fresh random pair. Failures throw: this is test support.
PerecheEd25519 GenereazaPereche();
// The pair of a known seed, for reproducing published vectors.
PerecheEd25519 PerecheDinSamanta(std::span<const std::uint8_t, 32> samanta);

// Plain Ed25519 signature (deterministic) of `mesaj`.
std::array<std::uint8_t, 64> Semneaza(const PerecheEd25519& p, std::string_view mesaj);

// Standard base64 (RFC 4648 alphabet, "=" padding).
std::string Base64(std::span<const std::uint8_t> octeti);
std::string SemnaturaB64(const PerecheEd25519& p, std::string_view mesaj);
std::string CheieB64(const PerecheEd25519& p);

// The SHA-256 of `continut` in lower-case hexadecimal, as manifests write it.
std::string Sha256Hex(std::string_view continut);

}  // namespace suport
