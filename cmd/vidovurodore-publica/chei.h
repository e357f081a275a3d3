// The publisher's Ed25519 keys: a new pair, the private key read back, public keys given as text.
#pragma once

#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "platforma/cripto.h"
#include "platforma/eroare.h"

namespace vidovurodore::publica {

using platforma::Poate;

// Writes a new private key to `fisier` (PKCS#8 PEM, owner-only, never over an existing file) and
// returns its public key as the 44 characters of base64 that the build setting takes.
[[nodiscard]] Poate<std::string> FaChei(const std::string& fisier);

// The private key of `fisier`. The error names the file, never the key's bytes.
[[nodiscard]] Poate<platforma::CheieEd25519> CitesteCheia(const std::string& fisier);

std::string CheieB64(const actualizare::CheiePublica& cheie);

// Public keys as standard base64 of 32 bytes; a word may hold several separated by ";", as the
// build setting does. A text that is not such a key is refused, naming it.
[[nodiscard]] Poate<std::vector<actualizare::CheiePublica>> CheiPubliceDin(
    const std::vector<std::string>& texte);

}  // namespace vidovurodore::publica
