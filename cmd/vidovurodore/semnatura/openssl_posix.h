// Owners of the OpenSSL objects the publisher check on Linux uses, and readings of OpenSSL's
// error queue and object identifiers.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

namespace vidovurodore::authenticode {

template <auto Elibereaza>
struct Eliberare {
  template <class T>
  void operator()(T* p) const {
    Elibereaza(p);
  }
};
using Pkcs7 = std::unique_ptr<PKCS7, Eliberare<PKCS7_free>>;
using Depozit = std::unique_ptr<X509_STORE, Eliberare<X509_STORE_free>>;
using CtxDepozit = std::unique_ptr<X509_STORE_CTX, Eliberare<X509_STORE_CTX_free>>;
using CtxMd = std::unique_ptr<EVP_MD_CTX, Eliberare<EVP_MD_CTX_free>>;
using Bio = std::unique_ptr<BIO, Eliberare<BIO_free_all>>;
using SigX509 = std::unique_ptr<X509_SIG, Eliberare<X509_SIG_free>>;
using Obiect = std::unique_ptr<ASN1_OBJECT, Eliberare<ASN1_OBJECT_free>>;
// sk_X509_free is a macro: the stack is freed, the certificates it points to are the signature's.
struct EliberareStiva {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using Semnatari = std::unique_ptr<STACK_OF(X509), EliberareStiva>;

// The reasons in OpenSSL's error queue of this thread, which is left empty.
std::string ErorileOpenSsl();
// An object identifier in dotted form; empty when it does not fit the buffer.
std::string TextOid(const ASN1_OBJECT* o);

}  // namespace vidovurodore::authenticode
