// Test signing with libsodium.
#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "tests/suport/semnare.h"

namespace suport {

namespace {

void AsiguraSodiu() {
  // Function-local static: initialised once, thread-safely.
  static const bool kGata = sodium_init() >= 0;
  if (!kGata) throw std::runtime_error("libsodium: sodium_init a eșuat");
}

}  // namespace

PerecheEd25519 GenereazaPereche() {
  AsiguraSodiu();
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secreta{};
  PerecheEd25519 p;
  if (crypto_sign_keypair(p.publica.data(), secreta.data()) != 0) {
    throw std::runtime_error("libsodium: crypto_sign_keypair a eșuat");
  }
  // libsodium's secret key is the seed followed by the public key.
  std::copy_n(secreta.begin(), p.samanta.size(), p.samanta.begin());
  sodium_memzero(secreta.data(), secreta.size());
  return p;
}

PerecheEd25519 PerecheDinSamanta(std::span<const std::uint8_t, 32> samanta) {
  AsiguraSodiu();
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secreta{};
  PerecheEd25519 p;
  if (crypto_sign_seed_keypair(p.publica.data(), secreta.data(), samanta.data()) != 0) {
    throw std::runtime_error("libsodium: crypto_sign_seed_keypair a eșuat");
  }
  std::copy(samanta.begin(), samanta.end(), p.samanta.begin());
  sodium_memzero(secreta.data(), secreta.size());
  return p;
}

std::array<std::uint8_t, 64> Semneaza(const PerecheEd25519& p, std::string_view mesaj) {
  AsiguraSodiu();
  std::array<std::uint8_t, 32> publica{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secreta{};
  if (crypto_sign_seed_keypair(publica.data(), secreta.data(), p.samanta.data()) != 0) {
    throw std::runtime_error("libsodium: crypto_sign_seed_keypair a eșuat");
  }
  std::array<std::uint8_t, 64> s{};
  const int rc =
      crypto_sign_detached(s.data(), nullptr, reinterpret_cast<const unsigned char*>(mesaj.data()),
                           mesaj.size(), secreta.data());
  sodium_memzero(secreta.data(), secreta.size());
  if (rc != 0) throw std::runtime_error("libsodium: crypto_sign_detached a eșuat");
  return s;
}

}  // namespace suport
