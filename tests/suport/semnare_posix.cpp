// Test signing with OpenSSL's EVP interface.
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "tests/suport/semnare.h"

namespace suport {

namespace {

struct EliberareCheie {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct EliberareCtxCheie {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct EliberareCtx {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using CheieEvp = std::unique_ptr<EVP_PKEY, EliberareCheie>;

[[noreturn]] void Esueaza(const char* ce) {
  ERR_clear_error();
  throw std::runtime_error(std::string("OpenSSL Ed25519: ") + ce);
}

PerecheEd25519 DinCheie(EVP_PKEY* k) {
  PerecheEd25519 p;
  std::size_t n = p.samanta.size();
  if (EVP_PKEY_get_raw_private_key(k, p.samanta.data(), &n) != 1 || n != p.samanta.size()) {
    Esueaza("cheia privată");
  }
  n = p.publica.size();
  if (EVP_PKEY_get_raw_public_key(k, p.publica.data(), &n) != 1 || n != p.publica.size()) {
    Esueaza("cheia publică");
  }
  return p;
}

}  // namespace

PerecheEd25519 GenereazaPereche() {
  std::unique_ptr<EVP_PKEY_CTX, EliberareCtxCheie> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) Esueaza("keygen_init");
  EVP_PKEY* brut = nullptr;
  if (EVP_PKEY_keygen(ctx.get(), &brut) != 1) Esueaza("keygen");
  CheieEvp k(brut);
  return DinCheie(k.get());
}

PerecheEd25519 PerecheDinSamanta(std::span<const std::uint8_t, 32> samanta) {
  CheieEvp k(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, samanta.data(), samanta.size()));
  if (!k) Esueaza("cheia din sămânță");
  return DinCheie(k.get());
}

std::array<std::uint8_t, 64> Semneaza(const PerecheEd25519& p, std::string_view mesaj) {
  CheieEvp k(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, p.samanta.data(), p.samanta.size()));
  std::unique_ptr<EVP_MD_CTX, EliberareCtx> ctx(EVP_MD_CTX_new());
  if (!k || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) {
    Esueaza("DigestSignInit");
  }
  std::array<std::uint8_t, 64> s{};
  std::size_t n = s.size();
  if (EVP_DigestSign(ctx.get(), s.data(), &n, reinterpret_cast<const unsigned char*>(mesaj.data()),
                     mesaj.size()) != 1 ||
      n != s.size()) {
    Esueaza("DigestSign");
  }
  return s;
}

}  // namespace suport
