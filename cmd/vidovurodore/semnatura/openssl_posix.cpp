// Readings of OpenSSL's error queue and object identifiers.
#include "cmd/vidovurodore/semnatura/openssl_posix.h"

#include <openssl/err.h>
#include <openssl/objects.h>

namespace vidovurodore::authenticode {

std::string ErorileOpenSsl() {
  std::string text;
  while (const unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof(buf));
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text.empty() ? "eroare OpenSSL necunoscută" : text;
}

std::string TextOid(const ASN1_OBJECT* o) {
  char buf[128];
  const int n = OBJ_obj2txt(buf, sizeof(buf), o, 1);
  return n > 0 && n < int(sizeof(buf)) ? std::string(buf, n) : std::string();
}

}  // namespace vidovurodore::authenticode
