// Signing the folder's manifest with the publisher's private key.
#pragma once

#include <string>

#include "cmd/vidovurodore-publica/dosar.h"

namespace vidovurodore::publica {

// Signs the exact bytes of "manifest.json" into "manifest.json.sig" (base64, one line), once the
// client's reader, rules and download cap accept them. Returns the line the tool prints, which
// names the public key, never the private one.
[[nodiscard]] Poate<std::string> Semneaza(const Dosar& d, const std::string& fisierCheie);

}  // namespace vidovurodore::publica
