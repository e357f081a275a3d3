// The Windows check for the shared publisher-check tests, and chain trust as far as Wine shows it.
#include <windows.h>

#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura_test.h"
#include "platforma/eroare_windows.h"
#include "tests/suport/nginx_tls.h"

namespace vidovurodore::test {

// The test authority in the machine's Root store for the call: Windows trusts a chain only up to a
// root there (under Wine, the prefix's).
platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                             const std::string& autoritate) {
  const suport::IncredereTls incredere(autoritate);
  return verificaSemnaturaOS(cale);
}

namespace {

// Refused by the trust half with the Windows error `cod`.
void AsteaptaNeincredere(const platforma::Poate<void>& r, HRESULT cod) {
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(kNeincredere)) << r.error().text();
  ASSERT_NE(r.error().interior(), nullptr);
  EXPECT_EQ(r.error().interior()->text(), platforma::EroareWindows(cod).text());
}

// WinVerifyTrustEx under Wine accepts a signer whose chain reaches no trusted root, or whose
// certificate is not for code signing; the check judges the chain that it built again and reads
// the certificate's usages, so these are refused as Windows refuses them. What Wine cannot show:
// a root present but not trusted (CERT_E_UNTRUSTEDROOT), an expired signer and the time stamp's
// part in it; the Linux stand-in's chain tests show those.
TEST_F(SemnaturaTest, LantulTrebuieSaDucaLaOAutoritateDeIncredere) {
  // The right O and CN, from an authority that no trust store of the machine holds and that the
  // signature does not carry: no chain to a root (Windows: CERT_E_CHAINING as well). A root
  // trusted or no longer trusted in the middle of the process is not tried here: Wine's chain
  // engine keeps the roots it read for its first chain until the process ends.
  suport::AutoritateTest straina(dir.sub("straina"), "Autoritate străină");
  AsteaptaNeincredere(Verifica(PeSemnat("strain.exe", Editor(), straina)), CERT_E_CHAINING);

  suport::Subiect faraSemnareCod = Editor();
  faraSemnareCod.semnareCod = false;
  AsteaptaNeincredere(Verifica(PeSemnat("email.exe", faraSemnareCod)), CERT_E_WRONG_USAGE);
  EXPECT_TRUE(Verifica(PeSemnat("semnat.exe", Editor())));
}

}  // namespace
}  // namespace vidovurodore::test
