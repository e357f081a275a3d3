// Publisher check on Linux: Authenticode signatures of PE files and of signed scripts, verified
// with OpenSSL against a trust store, then the same O and CN rule as on Windows.
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "cmd/vidovurodore/semnatura/depozit_incredere_posix.h"
#include "cmd/vidovurodore/semnatura/fisier_pachet_posix.h"
#include "cmd/vidovurodore/semnatura/fisier_semnat_posix.h"
#include "cmd/vidovurodore/semnatura/openssl_posix.h"
#include "cmd/vidovurodore/semnatura/pkcs7_posix.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"

namespace vidovurodore {

using authenticode::Amprenta;
using authenticode::Bio;
using authenticode::CitesteContinutul;
using authenticode::Depozit;
using authenticode::DepozitLaNevoie;
using authenticode::DepozitulSistemului;
using authenticode::DesparteFisierul;
using authenticode::ErorileOpenSsl;
using authenticode::FisierPachet;
using authenticode::Pkcs7;
using authenticode::semnatarulSemnaturii;
using authenticode::VerificaLantul;
using platforma::Eroare;
using platforma::Esec;
using platforma::Poate;

namespace {

// The trust half: the signature belongs to these very bytes and its signer is trusted, by
// `depozit` or, when that finds no chain and `complet` is given, by the store it makes. Returns
// the signature for the reading of the signer.
[[nodiscard]] Poate<Pkcs7> verificaIncrederea(const FisierPachet& f, X509_STORE* depozit,
                                              const DepozitLaNevoie& complet) {
  auto fisier = DesparteFisierul(f);
  if (!fisier) return Esec(fisier.error());

  const auto* p = reinterpret_cast<const unsigned char*>(fisier->der.data());
  Pkcs7 p7(d2i_PKCS7(nullptr, &p, long(fisier->der.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr) {
    return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", Eroare(ErorileOpenSsl())));
  }
  auto continut = CitesteContinutul(p7.get());
  if (!continut) return Esec(continut.error());
  if (continut->oidDate != fisier->oidDate) {
    return Esec("semnătura e pentru alt fel de fișier (" + continut->oidDate + ")");
  }

  auto amprenta = Amprenta(continut->md, f, *fisier);
  if (!amprenta) return Esec(amprenta.error());
  if (*amprenta != continut->amprenta) {
    return Esec("conținutul fișierului nu se potrivește cu semnătura");
  }

  // The signature over the content; the chain is checked next, on its own, for a clear reason.
  Bio date(BIO_new_mem_buf(continut->semnat.data(), int(continut->semnat.size())));
  if (!date || PKCS7_verify(p7.get(), nullptr, depozit, date.get(), nullptr, PKCS7_NOVERIFY) != 1) {
    return Esec("semnătura nu se verifică: " + ErorileOpenSsl());
  }
  auto lant = VerificaLantul(p7.get(), depozit);
  if (!lant && complet) {
    auto tot = complet();
    if (!tot) return Esec(tot.error());
    lant = VerificaLantul(p7.get(), tot->get());
  }
  if (!lant) return Esec(lant.error());
  return p7;
}
// --- End of the security-critical part.

[[nodiscard]] Poate<void> verificaCuDepozit(const std::string& cale, X509_STORE* depozit,
                                            const DepozitLaNevoie& complet = nullptr) {
  ERR_clear_error();
  if (auto r = verificaCaleaPachetului(cale); !r) return Esec(faraIncredere(r.error()));
  auto fisier = FisierPachet::Deschide(cale);
  if (!fisier) return Esec(faraIncredere(fisier.error()));
  auto p7 = verificaIncrederea(*fisier, depozit, complet);
  if (!p7) return Esec(faraIncredere(p7.error()));
  auto semnatar = semnatarulSemnaturii(p7->get());
  if (!semnatar) return Esec(semnatar.error());
  return verificaSemnatarul(*semnatar);
}

}  // namespace

Poate<void> verificaSemnaturaOS(const std::string& cale) {
  // The folder first: a chain reads from it only the few authorities it names. The bundle file is
  // read whole, at a cost near that of hashing a package of tens of MiB, and only when the
  // folder completes no chain; what either trusts is trusted, as before.
  auto depozit = DepozitulSistemului(false);
  if (!depozit) return Esec(faraIncredere(depozit.error()));
  return verificaCuDepozit(cale, depozit->get(), [] { return DepozitulSistemului(true); });
}

Poate<void> verificaSemnaturaCuAutoritati(const std::string& cale, const std::string& autoritati) {
  Depozit depozit(X509_STORE_new());
  if (!depozit || X509_STORE_load_file(depozit.get(), autoritati.c_str()) != 1) {
    return Esec(faraIncredere(
        Eroare("autoritățile din " + autoritati + " nu se pot încărca: " + ErorileOpenSsl())));
  }
  return verificaCuDepozit(cale, depozit.get());
}

}  // namespace vidovurodore
