// Publisher check on Windows: WinVerifyTrustEx for trust, and the signer's O and CN from the
// certificate it verified.
#include <windows.h>
// wincrypt.h and wintrust.h need windows.h first.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

using platforma::Poate;

namespace {

using platforma::EroareWindows;

[[nodiscard]] Poate<std::wstring> CaleLata(const std::string& cale) {
  if (auto r = verificaCaleaPachetului(cale); !r) return platforma::Esec(r.error());
  return platforma::Lat(cale);
}

// The verification state that WTD_STATEACTION_VERIFY leaves in `date`, released by the
// WTD_STATEACTION_CLOSE call whatever the verification returned.
class StareIncredere {
 public:
  StareIncredere(GUID& actiune, WINTRUST_DATA& date) : actiune_(actiune), date_(date) {}
  ~StareIncredere() {
    date_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrustEx(static_cast<HWND>(INVALID_HANDLE_VALUE), &actiune_, &date_);
  }
  StareIncredere(const StareIncredere&) = delete;
  StareIncredere& operator=(const StareIncredere&) = delete;

 private:
  GUID& actiune_;
  WINTRUST_DATA& date_;
};

// One attribute of the certificate's subject by its dotted identifier; empty when absent.
std::string atributCertificat(PCCERT_CONTEXT cert, const std::string& oid) {
  std::string tip = oid;  // a NUL-terminated 8-bit copy
  void* param = tip.data();
  const DWORD n = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, param, nullptr, 0);
  if (n <= 1) return {};
  std::wstring buf(n, L'\0');
  CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, param, buf.data(), n);
  return platforma::Ingust(std::wstring_view(buf.c_str()));
}

// --- Security-critical: the system's trust in the file's Authenticode signature.

// The error that Windows' base chain policy gives for a chain's error bits; none when they hold no
// error it refuses.
std::optional<HRESULT> eroareaLantului(DWORD biti) {
  const std::pair<DWORD, HRESULT> tabel[] = {
      {CERT_TRUST_IS_NOT_SIGNATURE_VALID, TRUST_E_CERT_SIGNATURE},
      {CERT_TRUST_IS_REVOKED, CRYPT_E_REVOKED},
      {CERT_TRUST_IS_UNTRUSTED_ROOT, CERT_E_UNTRUSTEDROOT},
      {CERT_TRUST_IS_PARTIAL_CHAIN, CERT_E_CHAINING},
      {CERT_TRUST_IS_CYCLIC, CERT_E_CHAINING},
      {CERT_TRUST_IS_NOT_TIME_VALID, CERT_E_EXPIRED},
      {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, CERT_E_WRONG_USAGE},
      {CERT_TRUST_INVALID_BASIC_CONSTRAINTS, TRUST_E_BASIC_CONSTRAINTS},
  };
  for (const auto& [bit, cod] : tabel) {
    if (biti & bit) return cod;
  }
  return std::nullopt;
}

// Whether the signer's certificate is good for code signing: a certificate that names its usages
// must name this one; one that names none is good for all, as Windows takes it.
[[nodiscard]] Poate<void> pentruSemnareaCodului(PCCERT_CONTEXT cert) {
  DWORD n = 0;
  if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &n)) {
    // No usages named: good for all.
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND)) return {};
    return platforma::Esec(EroareWindows(GetLastError()));
  }
  std::vector<std::uint64_t> buf((n + 7) / 8);
  auto* utilizari = reinterpret_cast<CERT_ENHKEY_USAGE*>(buf.data());
  // The call below says "all usages" only through the last error, which it leaves alone on
  // success: an error left from before must not read as that.
  SetLastError(ERROR_SUCCESS);
  if (!CertGetEnhancedKeyUsage(cert, 0, utilizari, &n)) {
    return platforma::Esec(EroareWindows(GetLastError()));
  }
  // An empty list with CRYPT_E_NOT_FOUND also means all usages; an empty one without it, none.
  if (utilizari->cUsageIdentifier == 0 && GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND)) {
    return {};
  }
  for (DWORD i = 0; i < utilizari->cUsageIdentifier; ++i) {
    if (std::string_view(utilizari->rgpszUsageIdentifier[i]) == szOID_PKIX_KP_CODE_SIGNING) {
      return {};
    }
  }
  return platforma::Esec(EroareWindows(static_cast<DWORD>(CERT_E_WRONG_USAGE)));
}

// The chain that WinVerifyTrustEx built for the first signer (at the signature's time stamp, when
// it has one), judged again: its own error bits and the Authenticode policy, then the signer's
// certificate for code signing (a certificate that names its usages must name this one; one that
// names none is good for all, as Windows takes it). Windows' own verification has already done all
// of it, so there this refuses nothing more; Wine's does none of it, and accepts a signer whose
// chain reaches no trusted root. The publisher is read from that same certificate, the one whose
// chain was verified, never from a second reading of the file.
[[nodiscard]] Poate<Semnatar> verificaLantul(HANDLE stare) {
  CRYPT_PROVIDER_DATA* date = WTHelperProvDataFromStateData(stare);
  CRYPT_PROVIDER_SGNR* semnatar =
      date == nullptr ? nullptr : WTHelperGetProvSignerFromChain(date, 0, FALSE, 0);
  if (semnatar == nullptr || semnatar->pChainContext == nullptr ||
      semnatar->pChainContext->cChain == 0 || semnatar->pChainContext->rgpChain[0]->cElement == 0) {
    return platforma::Esec(EroareWindows(static_cast<DWORD>(CERT_E_CHAINING)));
  }
  // The chain's own verdict first: Wine's policy passes a chain that ends before any root.
  if (const auto cod = eroareaLantului(semnatar->pChainContext->TrustStatus.dwErrorStatus)) {
    return platforma::Esec(EroareWindows(static_cast<DWORD>(*cod)));
  }
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  CERT_CHAIN_POLICY_STATUS verdict{};
  verdict.cbSize = sizeof verdict;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, semnatar->pChainContext,
                                        &para, &verdict)) {
    return platforma::Esec(EroareWindows(GetLastError()));
  }
  if (verdict.dwError != 0) return platforma::Esec(EroareWindows(verdict.dwError));

  const PCCERT_CONTEXT cert = semnatar->pChainContext->rgpChain[0]->rgpElement[0]->pCertContext;
  if (auto r = pentruSemnareaCodului(cert); !r) return platforma::Esec(r.error());
  return Semnatar{atributCertificat(cert, "2.5.4.10"), atributCertificat(cert, "2.5.4.3")};
}

// The signer of the file, once the system trusts its signature.
[[nodiscard]] Poate<Semnatar> verificaIncrederea(const std::string& cale) {
  auto lata = CaleLata(cale);
  if (!lata) return platforma::Esec(lata.error());

  WINTRUST_FILE_INFO fisier{};
  fisier.cbStruct = sizeof(fisier);
  fisier.pcwszFilePath = lata->c_str();
  fisier.hFile = nullptr;
  fisier.pgKnownSubject = nullptr;

  WINTRUST_DATA date{};
  date.cbStruct = sizeof(date);
  date.pPolicyCallbackData = nullptr;
  date.pSIPClientData = nullptr;
  date.dwUIChoice = WTD_UI_NONE;
  date.fdwRevocationChecks = WTD_REVOKE_NONE;
  date.dwUnionChoice = WTD_CHOICE_FILE;
  date.pFile = &fisier;
  date.dwStateAction = WTD_STATEACTION_VERIFY;
  date.hWVTStateData = nullptr;
  date.pwszURLReference = nullptr;
  date.dwProvFlags = 0;
  date.dwUIContext = 0;
  // MinGW-w64 declares the structure without the trailing signature settings; a structure
  // whose size ends before that field means "no settings" to WinVerifyTrustEx.

  GUID actiune = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  StareIncredere stare(actiune, date);
  const LONG rezultat = WinVerifyTrustEx(static_cast<HWND>(INVALID_HANDLE_VALUE), &actiune, &date);
  if (rezultat != 0) return platforma::Esec(EroareWindows(static_cast<DWORD>(rezultat)));
  return verificaLantul(date.hWVTStateData);
}
// --- End of the security-critical part.

}  // namespace

Poate<void> verificaSemnaturaOS(const std::string& cale) {
  auto semnatar = verificaIncrederea(cale);
  if (!semnatar) return platforma::Esec(faraIncredere(semnatar.error()));
  return verificaSemnatarul(*semnatar);
}

}  // namespace vidovurodore
