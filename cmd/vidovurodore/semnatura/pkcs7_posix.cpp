// Reading an Authenticode PKCS#7 with OpenSSL: the signed content, the file's digest, the signer.
#include "cmd/vidovurodore/semnatura/pkcs7_posix.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdint>
#include <utility>

#include "cmd/vidovurodore/semnatura/openssl_posix.h"
#include "cmd/vidovurodore/semnatura/utf16le.h"

namespace vidovurodore::authenticode {

using platforma::Eroare;
using platforma::Esec;

namespace {

constexpr std::string_view kOidContinutIndirect =
    "1.3.6.1.4.1.311.2.1.4";  // SpcIndirectDataContent

// One attribute of the certificate's subject by its dotted identifier; empty when absent.
std::string atributCertificat(X509* cert, const char* oid) {
  Obiect obiect(OBJ_txt2obj(oid, 1));
  const X509_NAME* nume = X509_get_subject_name(cert);
  const int i = obiect ? X509_NAME_get_index_by_OBJ(nume, obiect.get(), -1) : -1;
  if (i < 0) return {};
  unsigned char* utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nume, i)));
  if (n < 0) {
    ERR_clear_error();
    return {};
  }
  std::string text(reinterpret_cast<const char*>(utf8), std::size_t(n));
  OPENSSL_free(utf8);
  return text.substr(0, text.find('\0'));  // as Windows reads it, up to the first NUL
}

}  // namespace

[[nodiscard]] Poate<ContinutIndirect> CitesteContinutul(const PKCS7* p7) {
  const auto stricat = [](std::string ce) {
    return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", Eroare(std::move(ce))));
  };
  const PKCS7* continut = p7->d.sign->contents;
  if (continut == nullptr || continut->type == nullptr ||
      TextOid(continut->type) != kOidContinutIndirect || continut->d.other == nullptr ||
      continut->d.other->type != V_ASN1_SEQUENCE || continut->d.other->value.sequence == nullptr) {
    return stricat("nu e o semnătură Authenticode");
  }
  const ASN1_STRING* secventa = continut->d.other->value.sequence;
  const unsigned char* p = secventa->data;
  long lungime = 0;
  int tag = 0, clasa = 0;
  if (ASN1_get_object(&p, &lungime, &tag, &clasa, secventa->length) != V_ASN1_CONSTRUCTED ||
      tag != V_ASN1_SEQUENCE) {
    ERR_clear_error();
    return stricat("conținutul semnat e deteriorat");
  }
  ContinutIndirect c;
  c.semnat = std::string_view(reinterpret_cast<const char*>(p), std::size_t(lungime));
  const unsigned char* const capat = p + lungime;

  // data: SEQUENCE { type OBJECT IDENTIFIER, value ANY OPTIONAL }
  const unsigned char* q = p;
  long lungimeDate = 0;
  if (ASN1_get_object(&q, &lungimeDate, &tag, &clasa, capat - p) != V_ASN1_CONSTRUCTED ||
      tag != V_ASN1_SEQUENCE) {
    ERR_clear_error();
    return stricat("conținutul semnat e deteriorat");
  }
  const unsigned char* dupaDate = q + lungimeDate;
  Obiect tip(d2i_ASN1_OBJECT(nullptr, &q, lungimeDate));
  if (!tip) return stricat(ErorileOpenSsl());
  c.oidDate = TextOid(tip.get());

  // messageDigest: DigestInfo, which has the shape of X509_SIG
  const unsigned char* d = dupaDate;
  SigX509 rezumat(d2i_X509_SIG(nullptr, &d, capat - dupaDate));
  if (!rezumat) return stricat(ErorileOpenSsl());
  const X509_ALGOR* algoritm = nullptr;
  const ASN1_OCTET_STRING* valoare = nullptr;
  X509_SIG_get0(rezumat.get(), &algoritm, &valoare);
  const ASN1_OBJECT* oidAlgoritm = nullptr;
  X509_ALGOR_get0(&oidAlgoritm, nullptr, nullptr, algoritm);
  switch (OBJ_obj2nid(oidAlgoritm)) {
    case NID_sha1:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
      c.md = EVP_get_digestbynid(OBJ_obj2nid(oidAlgoritm));
      break;
    default:
      return stricat("algoritm de rezumat neacceptat " + TextOid(oidAlgoritm));
  }
  c.amprenta.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(valoare)),
                    std::size_t(ASN1_STRING_length(valoare)));
  return c;
}

// The digest of what the signature covers, read from the file a block at a time.
[[nodiscard]] Poate<std::string> Amprenta(const EVP_MD* md, const FisierPachet& f,
                                          const FisierSemnat& s) {
  CtxMd ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return Esec(ErorileOpenSsl());
  const auto adauga = [&](std::string_view b) -> Poate<void> {
    if (EVP_DigestUpdate(ctx.get(), b.data(), b.size()) != 1) return Esec(ErorileOpenSsl());
    return {};
  };
  for (const auto& [de, pana] : s.acoperit) {
    Utf16Le utf16;
    std::uint64_t citit = de;
    auto r = f.parcurge(de, pana, [&](std::string_view b) -> Poate<void> {
      citit += b.size();
      if (!s.script) return adauga(b);
      return adauga(utf16.adauga(b, citit == pana));
    });
    if (!r) return Esec(r.error());
  }
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), buf, &n) != 1) return Esec(ErorileOpenSsl());
  return std::string(reinterpret_cast<const char*>(buf), n);
}

[[nodiscard]] Poate<Semnatar> semnatarulSemnaturii(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* info = PKCS7_get_signer_info(p7);
  if (info == nullptr || sk_PKCS7_SIGNER_INFO_num(info) == 0) {
    return Esec("semnatarul nu se poate citi: semnătura nu are niciun semnatar");
  }
  // Only the first signer is examined, as on Windows.
  const PKCS7_ISSUER_AND_SERIAL* id = sk_PKCS7_SIGNER_INFO_value(info, 0)->issuer_and_serial;
  X509* cert = id == nullptr
                   ? nullptr
                   : X509_find_by_issuer_and_serial(p7->d.sign->cert, id->issuer, id->serial);
  if (cert == nullptr) {
    return Esec(Eroare::Inveleste(
        "certificatul semnatarului lipsește din semnătură: ",
        Eroare("niciun certificat al semnăturii nu are emitentul și seria semnatarului")));
  }
  return Semnatar{atributCertificat(cert, "2.5.4.10"), atributCertificat(cert, "2.5.4.3")};
}

}  // namespace vidovurodore::authenticode
