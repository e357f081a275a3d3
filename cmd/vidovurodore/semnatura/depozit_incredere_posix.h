// The trust stores of the publisher check on Linux, and the signer's chain checked against one.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

#include <functional>

#include "cmd/vidovurodore/semnatura/openssl_posix.h"
#include "platforma/eroare.h"

namespace vidovurodore::authenticode {

using platforma::Poate;

// A store read only when it is needed.
using DepozitLaNevoie = std::function<Poate<Depozit>()>;

// The signer's chain ends at an authority of `depozit` and the signer may sign code.
[[nodiscard]] Poate<void> VerificaLantul(PKCS7* p7, X509_STORE* depozit);

// The system's store at the locations OpenSSL was built with: its folder of certificates named by
// their subject's hash, and with `cuFisierul` its bundle file too.
[[nodiscard]] Poate<Depozit> DepozitulSistemului(bool cuFisierul);

}  // namespace vidovurodore::authenticode
