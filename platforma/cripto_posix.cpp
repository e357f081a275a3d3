// SHA-256 and Ed25519 (verification, keys, signing) with OpenSSL's EVP interface.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "platforma/cripto.h"

namespace platforma {

namespace {

struct EliberareCtx {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct EliberareCheie {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using CtxDigest = std::unique_ptr<EVP_MD_CTX, EliberareCtx>;
using CheieEvp = std::unique_ptr<EVP_PKEY, EliberareCheie>;

// OpenSSL's reason for the last failure on this thread; the queue is left empty so the
// next call starts clean.
std::string MotivOpenssl() {
  const unsigned long cod = ERR_get_error();
  ERR_clear_error();
  if (cod == 0) return "motiv necunoscut";
  char text[256];
  ERR_error_string_n(cod, text, sizeof text);
  return text;
}

}  // namespace

struct Sha256::Stare {
  CtxDigest ctx;
  // A failure is kept until termina, which is the one place that can report it.
  std::string eroare;
};

Sha256::Sha256() : s_(std::make_unique<Stare>()) {
  s_->ctx.reset(EVP_MD_CTX_new());
  if (!s_->ctx) {
    s_->eroare = "SHA-256: " + MotivOpenssl();
  } else if (EVP_DigestInit_ex(s_->ctx.get(), EVP_sha256(), nullptr) != 1) {
    s_->eroare = "SHA-256: " + MotivOpenssl();
  }
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::adauga(std::string_view bucata) {
  if (!s_ || !s_->eroare.empty() || !s_->ctx || bucata.empty()) return;
  if (EVP_DigestUpdate(s_->ctx.get(), bucata.data(), bucata.size()) != 1) {
    s_->eroare = "SHA-256: " + MotivOpenssl();
  }
}

Poate<Amprenta> Sha256::termina() {
  if (!s_) return Esec("SHA-256: obiect mutat");
  if (!s_->eroare.empty()) return Esec(s_->eroare);
  if (!s_->ctx) return Esec("SHA-256: amprenta a fost deja luată");
  Amprenta a{};
  unsigned int n = 0;
  const int ok = EVP_DigestFinal_ex(s_->ctx.get(), a.data(), &n);
  s_->ctx.reset();  // spent, whatever happened
  if (ok != 1 || n != a.size()) return Esec("SHA-256: " + MotivOpenssl());
  return a;
}

// Security-critical: the manifest's trust rests on this check. Pure Ed25519 (no
// digest, no context); any failure on the way counts as "does not verify".
bool VerificaEd25519(std::span<const std::uint8_t, 32> cheie, std::string_view mesaj,
                     std::span<const std::uint8_t, 64> semnatura) {
  CheieEvp k(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, cheie.data(), cheie.size()));
  CtxDigest ctx(EVP_MD_CTX_new());
  bool bun = false;
  if (k && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) == 1) {
    bun = EVP_DigestVerify(ctx.get(), semnatura.data(), semnatura.size(),
                           reinterpret_cast<const unsigned char*>(mesaj.data()), mesaj.size()) == 1;
  }
  ERR_clear_error();  // a rejected signature leaves reasons queued on this thread
  return bun;
}

void StergeSecret(std::span<std::uint8_t> octeti) {
  OPENSSL_cleanse(octeti.data(), octeti.size());
}

Poate<CheieEd25519> CheieEd25519::Genereaza() {
  std::array<std::uint8_t, 32> samanta;
  // The private generator: OpenSSL keeps it apart from the one that feeds public values.
  if (RAND_priv_bytes(samanta.data(), static_cast<int>(samanta.size())) != 1) {
    return Esec("Ed25519: sursa de aleatoriu a eșuat: " + MotivOpenssl());
  }
  auto cheie = DinSamanta(samanta);
  StergeSecret(samanta);
  return cheie;
}

Poate<CheieEd25519> CheieEd25519::DinSamanta(std::span<const std::uint8_t, 32> samanta) {
  CheieEvp k(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, samanta.data(), samanta.size()));
  CheieEd25519 c;
  std::size_t n = c.publica_.size();
  if (!k || EVP_PKEY_get_raw_public_key(k.get(), c.publica_.data(), &n) != 1 ||
      n != c.publica_.size()) {
    return Esec("Ed25519: cheia publică nu se poate calcula: " + MotivOpenssl());
  }
  std::copy(samanta.begin(), samanta.end(), c.samanta_.begin());
  return c;
}

Poate<SemnaturaEd25519> CheieEd25519::semneaza(std::string_view mesaj) const {
  CheieEvp k(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, samanta_.data(), samanta_.size()));
  CtxDigest ctx(EVP_MD_CTX_new());
  SemnaturaEd25519 s{};
  std::size_t n = s.size();
  if (!k || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
      EVP_DigestSign(ctx.get(), s.data(), &n, reinterpret_cast<const unsigned char*>(mesaj.data()),
                     mesaj.size()) != 1 ||
      n != s.size()) {
    return Esec("Ed25519: semnarea a eșuat: " + MotivOpenssl());
  }
  return s;
}

}  // namespace platforma
