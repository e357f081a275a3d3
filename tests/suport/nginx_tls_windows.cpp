// The test authority in the machine's Root store, through crypt32.
#include <windows.h>
// wincrypt.h needs windows.h first.
#include <wincrypt.h>

#include <stdexcept>
#include <string>

#include "platforma/base64.h"
#include "platforma/fisiere.h"
#include "tests/suport/nginx_tls.h"

namespace suport {

namespace {

// The DER bytes of a PEM certificate.
std::string Der(const std::string& pem) {
  constexpr std::string_view kInceput = "-----BEGIN CERTIFICATE-----";
  const auto i = pem.find(kInceput);
  const auto j = pem.find("-----END CERTIFICATE-----");
  if (i == std::string::npos || j == std::string::npos) throw std::runtime_error("nu e un PEM");
  std::string b64;
  for (const char c : pem.substr(i + kInceput.size(), j - i - kInceput.size())) {
    if (c != '\r' && c != '\n') b64 += c;
  }
  auto der = platforma::DecodeazaBase64(b64);
  if (!der) throw std::runtime_error(der.error().text());
  return *der;
}

// The machine's Root store: what WinHTTP trusts for servers. Changes go to the registry at
// once; Wine keeps a removal only after a commit.
class Radacini {
 public:
  Radacini()
      : h_(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE,
                         L"Root")) {
    if (h_ == nullptr)
      throw std::runtime_error("CertOpenStore Root: " + std::to_string(GetLastError()));
  }
  ~Radacini() {
    CertControlStore(h_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(h_, 0);
  }
  Radacini(const Radacini&) = delete;
  Radacini& operator=(const Radacini&) = delete;
  HCERTSTORE get() const { return h_; }

 private:
  HCERTSTORE h_;
};

}  // namespace

IncredereTls::IncredereTls(const std::string& certificat) : certificat_(certificat) {
  const std::string der = Der(platforma::CitesteFisier(certificat).value_or(""));
  const Radacini r;
  if (!CertAddEncodedCertificateToStore(
          r.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
          static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    throw std::runtime_error("CertAddEncodedCertificateToStore: " + std::to_string(GetLastError()));
  }
}

IncredereTls::~IncredereTls() {
  try {
    const std::string der = Der(platforma::CitesteFisier(certificat_).value_or(""));
    const Radacini r;
    PCCERT_CONTEXT c =
        CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                     static_cast<DWORD>(der.size()));
    if (c == nullptr) return;
    PCCERT_CONTEXT gasit =
        CertFindCertificateInStore(r.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, c, nullptr);
    CertFreeCertificateContext(c);
    if (gasit != nullptr) CertDeleteCertificateFromStore(gasit);  // frees `gasit`
  } catch (const std::exception&) {
    // A destructor must not throw.
  }
}

}  // namespace suport
