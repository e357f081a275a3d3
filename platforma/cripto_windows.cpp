// SHA-256 with Windows' BCrypt; Ed25519 (verification, keys, signing) with libsodium.
#include <windows.h>
// bcrypt.h needs the types that windows.h declares, so it comes second.
#include <bcrypt.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platforma/cripto.h"

namespace platforma {

namespace {

struct InchidereAlgoritm {
  using pointer = BCRYPT_ALG_HANDLE;
  void operator()(BCRYPT_ALG_HANDLE h) const { BCryptCloseAlgorithmProvider(h, 0); }
};
struct DistrugereHash {
  using pointer = BCRYPT_HASH_HANDLE;
  void operator()(BCRYPT_HASH_HANDLE h) const { BCryptDestroyHash(h); }
};
using Algoritm = std::unique_ptr<void, InchidereAlgoritm>;
using HashBcrypt = std::unique_ptr<void, DistrugereHash>;

std::string TextStare(const char* functie, NTSTATUS st) {
  char cod[16];
  std::snprintf(cod, sizeof cod, "0x%08lX", static_cast<unsigned long>(st));
  return std::string("SHA-256: ") + functie + " a eșuat cu " + cod;
}

bool SodiuGata() {
  // Function-local static: initialised once, thread-safely, and never written again.
  static const bool kGata = sodium_init() >= 0;
  return kGata;
}

// libsodium's secret key: the seed followed by the public key; wiped when it goes.
struct SecretaSodiu {
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> octeti{};
  ~SecretaSodiu() { sodium_memzero(octeti.data(), octeti.size()); }
};

}  // namespace

struct Sha256::Stare {
  // Declared in the order of creation, so they are released in reverse: the hash
  // before the memory it lives in, both before the provider.
  Algoritm algoritm;
  std::vector<UCHAR> obiect;
  HashBcrypt hash;
  // A failure is kept until termina, which is the one place that can report it.
  std::string eroare;
};

Sha256::Sha256() : s_(std::make_unique<Stare>()) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  NTSTATUS st = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(st)) {
    s_->eroare = TextStare("BCryptOpenAlgorithmProvider", st);
    return;
  }
  s_->algoritm.reset(alg);

  DWORD marime = 0;
  ULONG scris = 0;
  st = BCryptGetProperty(alg, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&marime),
                         sizeof marime, &scris, 0);
  if (!BCRYPT_SUCCESS(st)) {
    s_->eroare = TextStare("BCryptGetProperty", st);
    return;
  }
  s_->obiect.resize(marime);

  BCRYPT_HASH_HANDLE h = nullptr;
  st = BCryptCreateHash(alg, &h, s_->obiect.data(), static_cast<ULONG>(s_->obiect.size()), nullptr,
                        0, 0);
  if (!BCRYPT_SUCCESS(st)) {
    s_->eroare = TextStare("BCryptCreateHash", st);
    return;
  }
  s_->hash.reset(h);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::adauga(std::string_view bucata) {
  if (!s_ || !s_->eroare.empty() || !s_->hash) return;
  // BCrypt takes a ULONG length, so very large pieces go in several calls.
  constexpr std::size_t kMaxim = std::numeric_limits<ULONG>::max();
  while (!bucata.empty()) {
    const std::size_t n = bucata.size() < kMaxim ? bucata.size() : kMaxim;
    auto* date = reinterpret_cast<PUCHAR>(const_cast<char*>(bucata.data()));
    const NTSTATUS st = BCryptHashData(s_->hash.get(), date, static_cast<ULONG>(n), 0);
    if (!BCRYPT_SUCCESS(st)) {
      s_->eroare = TextStare("BCryptHashData", st);
      return;
    }
    bucata.remove_prefix(n);
  }
}

Poate<Amprenta> Sha256::termina() {
  if (!s_) return Esec("SHA-256: obiect mutat");
  if (!s_->eroare.empty()) return Esec(s_->eroare);
  if (!s_->hash) return Esec("SHA-256: amprenta a fost deja luată");
  Amprenta a{};
  const NTSTATUS st = BCryptFinishHash(s_->hash.get(), a.data(), static_cast<ULONG>(a.size()), 0);
  s_->hash.reset();  // spent, whatever happened
  if (!BCRYPT_SUCCESS(st)) return Esec(TextStare("BCryptFinishHash", st));
  return a;
}

// Security-critical: the manifest's trust rests on this check. Pure Ed25519 (no
// digest, no context); libsodium also refuses a non-canonical S and small-order points.
bool VerificaEd25519(std::span<const std::uint8_t, 32> cheie, std::string_view mesaj,
                     std::span<const std::uint8_t, 64> semnatura) {
  if (!SodiuGata()) return false;
  return crypto_sign_verify_detached(semnatura.data(),
                                     reinterpret_cast<const unsigned char*>(mesaj.data()),
                                     mesaj.size(), cheie.data()) == 0;
}

void StergeSecret(std::span<std::uint8_t> octeti) {
  sodium_memzero(octeti.data(), octeti.size());
}

Poate<CheieEd25519> CheieEd25519::Genereaza() {
  if (!SodiuGata()) return Esec("Ed25519: libsodium nu a pornit");
  std::array<std::uint8_t, 32> samanta;
  // The system's generator (RtlGenRandom), which libsodium uses on Windows.
  randombytes_buf(samanta.data(), samanta.size());
  auto cheie = DinSamanta(samanta);
  StergeSecret(samanta);
  return cheie;
}

Poate<CheieEd25519> CheieEd25519::DinSamanta(std::span<const std::uint8_t, 32> samanta) {
  if (!SodiuGata()) return Esec("Ed25519: libsodium nu a pornit");
  CheieEd25519 c;
  SecretaSodiu secreta;
  if (crypto_sign_seed_keypair(c.publica_.data(), secreta.octeti.data(), samanta.data()) != 0) {
    return Esec("Ed25519: cheia publică nu se poate calcula");
  }
  std::copy(samanta.begin(), samanta.end(), c.samanta_.begin());
  return c;
}

Poate<SemnaturaEd25519> CheieEd25519::semneaza(std::string_view mesaj) const {
  if (!SodiuGata()) return Esec("Ed25519: libsodium nu a pornit");
  std::array<std::uint8_t, 32> publica;
  SecretaSodiu secreta;
  SemnaturaEd25519 s{};
  if (crypto_sign_seed_keypair(publica.data(), secreta.octeti.data(), samanta_.data()) != 0 ||
      crypto_sign_detached(s.data(), nullptr, reinterpret_cast<const unsigned char*>(mesaj.data()),
                           mesaj.size(), secreta.octeti.data()) != 0) {
    return Esec("Ed25519: semnarea a eșuat");
  }
  return s;
}

}  // namespace platforma
