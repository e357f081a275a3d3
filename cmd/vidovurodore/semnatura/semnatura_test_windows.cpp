// The Windows check for the shared publisher-check tests, and what Wine shows of chain trust.
#include <windows.h>

#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura_test.h"

namespace vidovurodore::test {

// The test authority is not added to the system's store: Wine, where these tests run, does not
// enforce chain trust, so the system's check stands as it is.
platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale, const std::string&) {
  return verificaSemnaturaOS(cale);
}

namespace {

// Wine says that it is Wine through an export of its ntdll.
bool SubWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST_F(SemnaturaTest, NumeleEditoruluiSubOAutoritateStraina) {
  // The right O and CN, from an authority that no trust store of the machine holds.
  suport::AutoritateTest straina(dir.sub("straina"), "Autoritate străină");
  const auto r = verificaSemnaturaOS(PeSemnat("strain.exe", Editor(), straina));
  if (SubWine()) {
    // Wine's WinVerifyTrustEx does not build the chain up to a trusted root, so it accepts what
    // Windows refuses with CERT_E_UNTRUSTEDROOT. Chain trust is proven on the Linux stand-in.
    EXPECT_TRUE(r) << r.error().text();
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(kNeincredere)) << r.error().text();
}

}  // namespace
}  // namespace vidovurodore::test
