// Publisher check on Windows: WinVerifyTrustEx for trust, crypt32 for the signer's O and CN.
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

using platforma::Eroare;
using platforma::Poate;

namespace {

using platforma::EroareWindows;

[[nodiscard]] Poate<std::wstring> CaleLata(const std::string& cale) {
  if (auto r = verificaCaleaPachetului(cale); !r) return platforma::Esec(r.error());
  return platforma::Lat(cale);
}

// crypt32.dll from the system folder, never from the program's or the current folder.
class Modul {
 public:
  Modul() {
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) h_ = LoadLibraryW((std::wstring(dir, n) + L"\\crypt32.dll").c_str());
  }
  ~Modul() {
    if (h_ != nullptr) FreeLibrary(h_);
  }
  Modul(const Modul&) = delete;
  Modul& operator=(const Modul&) = delete;
  FARPROC procedura(const char* nume) const {
    if (h_ == nullptr) return nullptr;
    return GetProcAddress(h_, nume);
  }

 private:
  HMODULE h_ = nullptr;
};

const Modul& Crypt32() {
  static const Modul m;  // loaded on first use, kept for the process
  return m;
}

using FnCryptMsgGetParam = BOOL(WINAPI*)(HCRYPTMSG, DWORD, DWORD, void*, DWORD*);
using FnCryptMsgClose = BOOL(WINAPI*)(HCRYPTMSG);

template <class Fn>
Fn Procedura(const char* nume) {
  // Through void (*)(): the one function-pointer type that converts to any other silently.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(Crypt32().procedura(nume)));
}

FnCryptMsgGetParam CryptMsgGetParamDinModul() {
  static const auto f = Procedura<FnCryptMsgGetParam>("CryptMsgGetParam");
  if (f == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return f;
}

FnCryptMsgClose CryptMsgCloseDinModul() {
  static const auto f = Procedura<FnCryptMsgClose>("CryptMsgClose");
  return f;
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

class Depozit {
 public:
  Depozit() = default;
  ~Depozit() {
    if (h_ != nullptr) CertCloseStore(h_, 0);
  }
  Depozit(const Depozit&) = delete;
  Depozit& operator=(const Depozit&) = delete;
  HCERTSTORE* adresa() { return &h_; }
  HCERTSTORE get() const { return h_; }

 private:
  HCERTSTORE h_ = nullptr;
};

class Mesaj {
 public:
  Mesaj() = default;
  ~Mesaj() {
    if (h_ == nullptr) return;
    if (const auto inchide = CryptMsgCloseDinModul(); inchide != nullptr) inchide(h_);
  }
  Mesaj(const Mesaj&) = delete;
  Mesaj& operator=(const Mesaj&) = delete;
  HCRYPTMSG* adresa() { return &h_; }
  HCRYPTMSG get() const { return h_; }

 private:
  HCRYPTMSG h_ = nullptr;
};

class Certificat {
 public:
  explicit Certificat(PCCERT_CONTEXT c) : c_(c) {}
  ~Certificat() {
    if (c_ != nullptr) CertFreeCertificateContext(c_);
  }
  Certificat(const Certificat&) = delete;
  Certificat& operator=(const Certificat&) = delete;
  PCCERT_CONTEXT get() const { return c_; }

 private:
  PCCERT_CONTEXT c_;
};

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

// The chain that WinVerifyTrustEx built for the first signer (at the signature's time stamp, when
// it has one), judged again: its own error bits and the Authenticode policy, then the signer's
// certificate for code signing (a certificate that names its usages must name this one; one that
// names none is good for all, as Windows takes it). Windows' own verification has already done all
// of it, so there this refuses nothing more; Wine's does none of it, and accepts a signer whose
// chain reaches no trusted root.
[[nodiscard]] Poate<void> verificaLantul(HANDLE stare) {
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
  DWORD n = 0;
  if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &n)) {
    // No usages named: good for all.
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND)) return {};
    return platforma::Esec(EroareWindows(GetLastError()));
  }
  std::vector<std::uint64_t> buf((n + 7) / 8);
  auto* utilizari = reinterpret_cast<CERT_ENHKEY_USAGE*>(buf.data());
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
[[nodiscard]] Poate<void> verificaIncrederea(const std::string& cale) {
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

[[nodiscard]] Poate<Semnatar> semnatarulFisierului(const std::string& cale) {
  auto lata = CaleLata(cale);
  if (!lata) return platforma::Esec(lata.error());

  // Declared in this order so the release runs certificate, message, store.
  Depozit depozit;
  Mesaj mesaj;
  DWORD codare = 0, continut = 0, format = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, lata->c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &codare, &continut, &format, depozit.adresa(), mesaj.adresa(),
                        nullptr)) {
    return platforma::Esec(
        Eroare::Inveleste("semnătura nu se poate citi: ", EroareWindows(GetLastError())));
  }

  const auto semnatarNecitit = [](DWORD cod) {
    return platforma::Esec("semnatarul nu se poate citi: " + EroareWindows(cod).text());
  };
  const auto getParam = CryptMsgGetParamDinModul();
  if (getParam == nullptr) return semnatarNecitit(GetLastError());
  DWORD marime = 0;
  if (!getParam(mesaj.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &marime) || marime == 0) {
    return semnatarNecitit(GetLastError());
  }
  // 8-byte units: the signer information is a structure of pointers and must be aligned.
  std::vector<std::uint64_t> buf((marime + 7) / 8);
  if (!getParam(mesaj.get(), CMSG_SIGNER_INFO_PARAM, 0, buf.data(), &marime)) {
    return semnatarNecitit(GetLastError());
  }
  const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buf.data());

  CERT_INFO cheie{};
  cheie.Issuer = info->Issuer;
  cheie.SerialNumber = info->SerialNumber;
  Certificat cert(CertFindCertificateInStore(depozit.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                             0, CERT_FIND_SUBJECT_CERT, &cheie, nullptr));
  if (cert.get() == nullptr) {
    return platforma::Esec(Eroare::Inveleste("certificatul semnatarului lipsește din semnătură: ",
                                             EroareWindows(GetLastError())));
  }
  return Semnatar{atributCertificat(cert.get(), "2.5.4.10"),
                  atributCertificat(cert.get(), "2.5.4.3")};
}

}  // namespace

Poate<void> verificaSemnaturaOS(const std::string& cale) {
  if (auto r = verificaIncrederea(cale); !r) return platforma::Esec(faraIncredere(r.error()));
  auto semnatar = semnatarulFisierului(cale);
  if (!semnatar) return platforma::Esec(semnatar.error());
  return verificaSemnatarul(*semnatar);
}

}  // namespace vidovurodore
