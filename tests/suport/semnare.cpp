// Base64 texts of test keys and signatures; the signing itself is per platform.
#include "tests/suport/semnare.h"

#include "platforma/base64.h"
#include "platforma/cripto.h"

namespace suport {

// The program's own encoder, held to the RFC 4648 vectors by platforma/base64_test.cpp.
std::string Base64(std::span<const std::uint8_t> octeti) {
  return platforma::CodeazaBase64(
      std::string_view(reinterpret_cast<const char*>(octeti.data()), octeti.size()));
}

std::string SemnaturaB64(const PerecheEd25519& p, std::string_view mesaj) {
  return Base64(Semneaza(p, mesaj));
}

std::string CheieB64(const PerecheEd25519& p) {
  return Base64(p.publica);
}

std::string Sha256Hex(std::string_view continut) {
  platforma::Sha256 h;
  h.adauga(continut);
  return platforma::Hex(*h.termina());
}

}  // namespace suport
