// The manifest's reading and validation: every input is signed here with a key of the target's
// own, so that it passes the signature and reaches the JSON reader, the rules and target choice.
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "actualizare/etape.h"
#include "actualizare/manifest.h"
#include "actualizare/tinta.h"
#include "fuzz/bucati.h"
#include "platforma/base64.h"

namespace {

// The target's own Ed25519 key, from a fixed seed.
struct Cheie {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k{nullptr, EVP_PKEY_free};
  actualizare::CheiePublica publica{};
  Cheie() {
    std::array<unsigned char, 32> samanta{};
    samanta.fill(7);
    k.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, samanta.data(), 32));
    std::size_t n = publica.size();
    if (!k || EVP_PKEY_get_raw_public_key(k.get(), publica.data(), &n) != 1) fuzz::Defect();
  }
  // The standard base64 of the plain Ed25519 signature of `mesaj`.
  std::string semneaza(std::string_view mesaj) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<unsigned char, 64> sig{};
    std::size_t n = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &n,
                       reinterpret_cast<const unsigned char*>(mesaj.data()), mesaj.size()) != 1) {
      fuzz::Defect();
    }
    return platforma::CodeazaBase64(std::string_view(reinterpret_cast<const char*>(sig.data()), n));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using namespace actualizare;
  const std::string_view octeti = fuzz::Text(date, n);
  static const Cheie cheie;
  const auto m = VerificaManifest(octeti, cheie.semneaza(octeti), {cheie.publica});
  if (!m) {
    const std::string& t = m.error().text();
    // A correct signature never fails as a signature.
    if (!t.starts_with("manifestul semnat nu se poate citi: ") &&
        !t.starts_with("manifest invalid: ")) {
      fuzz::Defect();
    }
    return 0;
  }
  if (!valideaza(*m).empty() || !VerificaSecventa(*m, m->Seq)) fuzz::Defect();
  static const platforma::Timp acum = *platforma::CitesteRfc3339("2026-12-17T10:00:00+02:00");
  for (const auto& [v, intrare] : m->Versiuni) {
    const auto c = ComparaVersiuni(v, m->Minim);
    if (!c) fuzz::Defect();  // both are valid version texts in a valid manifest
    if (intrare.Etapa) {
      // A validated rollout lets in a share between none and all, at any time.
      const platforma::Timp capat = platforma::Timp::DinUnix(platforma::Timp::kUnixMaxim);
      for (const auto& t : {acum, platforma::Timp(), capat}) {
        const double f = FractiaAtinsa(*intrare.Etapa, t);
        if (!(f >= 0 && f <= 1)) fuzz::Defect();
      }
      (void)AsteaptaEtapa(*m, v, m->Minim, false, "masina", acum);
    }
  }
  for (const auto& [canal, v] : m->Canale) {
    const auto [tinta, motiv] = AlegeTinta(*m, canal, m->Minim, v);
    if (!tinta.empty() && !m->Versiuni.contains(tinta)) fuzz::Defect();
    (void)motiv;
  }
  return 0;
}
