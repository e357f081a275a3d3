// The folder checked the way a client checks what it downloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "cmd/vidovurodore-publica/dosar.h"
#include "cmd/vidovurodore-publica/unelte.h"

namespace vidovurodore::publica {

struct Verdict {
  // Every problem found, in the client's own words; empty when a client would accept it all.
  std::vector<std::string> probleme;
  std::uint64_t seq = 0;
  std::size_t versiuni = 0;
  // One line per rollout in stages: its state and the share of machines it lets in now.
  std::vector<std::string> etape;
};

// The download caps, the signature with any of `chei`, every rule of the manifest, each package
// file against its size and SHA-256, and the publisher check of each Windows package.
Verdict Verifica(const Dosar& d, const std::vector<actualizare::CheiePublica>& chei,
                 const Unelte& u);

}  // namespace vidovurodore::publica
