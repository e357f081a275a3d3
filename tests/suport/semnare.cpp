// Base64 texts of test keys and signatures; the signing itself is per platform.
#include "tests/suport/semnare.h"

#include "platforma/cripto.h"

namespace suport {

std::string Base64(std::span<const std::uint8_t> octeti) {
  static constexpr char kAlfabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  r.reserve((octeti.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= octeti.size(); i += 3) {
    const std::uint32_t v = (octeti[i] << 16) | (octeti[i + 1] << 8) | octeti[i + 2];
    r += kAlfabet[(v >> 18) & 63];
    r += kAlfabet[(v >> 12) & 63];
    r += kAlfabet[(v >> 6) & 63];
    r += kAlfabet[v & 63];
  }
  const std::size_t rest = octeti.size() - i;
  if (rest > 0) {
    const std::uint32_t v = (octeti[i] << 16) | (rest == 2 ? octeti[i + 1] << 8 : 0);
    r += kAlfabet[(v >> 18) & 63];
    r += kAlfabet[(v >> 12) & 63];
    r += rest == 2 ? kAlfabet[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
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
