// The PKCS#7 SignedData of an Authenticode signature: the content it signs, the digest of the
// file's covered bytes, and its signer's subject.
#pragma once

#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <string>
#include <string_view>

#include "cmd/vidovurodore/semnatura/fisier_pachet_posix.h"
#include "cmd/vidovurodore/semnatura/fisier_semnat_posix.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "platforma/eroare.h"

namespace vidovurodore::authenticode {

// The SpcIndirectDataContent that the signature signs: what it names and the digest it holds.
struct ContinutIndirect {
  std::string oidDate;
  const EVP_MD* md = nullptr;
  std::string amprenta;
  std::string_view semnat;  // the content's value without its header, over which the signer's
                            // messageDigest attribute is computed
};

// The SpcIndirectDataContent of a signed PKCS#7, with a digest algorithm this check accepts.
[[nodiscard]] Poate<ContinutIndirect> CitesteContinutul(const PKCS7* p7);

// The digest of what the signature covers, read from the file a block at a time.
[[nodiscard]] Poate<std::string> Amprenta(const EVP_MD* md, const FisierPachet& f,
                                          const FisierSemnat& s);

// The subject of the first signer, from the certificate the signature carries for it.
[[nodiscard]] Poate<Semnatar> semnatarulSemnaturii(PKCS7* p7);

}  // namespace vidovurodore::authenticode
