// The trust stores, and the chain of a signature's signer checked against one.
#include "cmd/vidovurodore/semnatura/depozit_incredere_posix.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

namespace vidovurodore::authenticode {

using platforma::Eroare;
using platforma::Esec;

// --- Security-critical: the signer's chain must end at an authority of the store, and the
// signer must be allowed to sign code.
[[nodiscard]] Poate<void> VerificaLantul(PKCS7* p7, X509_STORE* depozit) {
  Semnatari semnatari(PKCS7_get0_signers(p7, nullptr, 0));
  if (!semnatari || sk_X509_num(semnatari.get()) == 0) {
    return Esec("semnătura nu are certificatul semnatarului: " + ErorileOpenSsl());
  }
  for (int i = 0; i < sk_X509_num(semnatari.get()); ++i) {
    X509* cert = sk_X509_value(semnatari.get(), i);
    CtxDepozit ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), depozit, cert, p7->d.sign->cert) != 1) {
      return Esec(ErorileOpenSsl());
    }
    if (X509_verify_cert(ctx.get()) != 1) {
      const int cod = X509_STORE_CTX_get_error(ctx.get());
      ERR_clear_error();
      return Esec(std::string("lanțul certificatului semnatarului nu se verifică: ") +
                  X509_verify_cert_error_string(cod));
    }
    if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) != 0 &&
        (X509_get_extended_key_usage(cert) & XKU_CODE_SIGN) == 0) {
      return Esec("certificatul semnatarului nu e pentru semnarea codului");
    }
  }
  return {};
}

// The system's store at the locations OpenSSL was built with: its folder of certificates named by
// their subject's hash, and with `cuFisierul` its bundle file too. X509_STORE_set_default_paths
// would also take SSL_CERT_FILE and SSL_CERT_DIR from the environment, and the store that decides
// what runs as root must not be chosen by the environment.
[[nodiscard]] Poate<Depozit> DepozitulSistemului(bool cuFisierul) {
  Depozit depozit(X509_STORE_new());
  if (!depozit) return Esec(Eroare(ErorileOpenSsl()));
  if (cuFisierul && X509_STORE_load_file(depozit.get(), X509_get_default_cert_file()) != 1) {
    ERR_clear_error();
  }
  if (X509_STORE_load_path(depozit.get(), X509_get_default_cert_dir()) != 1) ERR_clear_error();
  return depozit;
}

}  // namespace vidovurodore::authenticode
