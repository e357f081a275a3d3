// The manifest signature text: any bytes against a fixed manifest and a fixed key.
#include <openssl/evp.h>

#include <array>

#include "actualizare/manifest.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  // The public key of the Ed25519 seed of 32 bytes 7 (the signed manifest target's key too).
  static const std::vector<actualizare::CheiePublica> chei = [] {
    std::array<unsigned char, 32> samanta{};
    samanta.fill(7);
    EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, samanta.data(), 32);
    actualizare::CheiePublica p{};
    std::size_t n = p.size();
    if (k == nullptr || EVP_PKEY_get_raw_public_key(k, p.data(), &n) != 1) fuzz::Defect();
    EVP_PKEY_free(k);
    return std::vector<actualizare::CheiePublica>{p};
  }();
  // The seed corpus holds this manifest's signature with that key.
  static constexpr std::string_view kManifest = R"({"schema":1})";
  const auto m = actualizare::VerificaManifest(kManifest, fuzz::Text(date, n), chei);
  if (m) fuzz::Defect();  // the manifest is signed but invalid: it never passes
  const std::string& t = m.error().text();
  if (t != "semnătura manifestului nu are forma Ed25519" &&
      t != "semnătura manifestului nu trece cu nicio cheie cunoscută" &&
      !t.starts_with("manifest invalid: ")) {
    fuzz::Defect();
  }
  return 0;
}
