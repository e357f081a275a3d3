// The update server's nginx locations.
#include "tests/suport/nginx_locatii.h"

namespace suport {

std::string LocatiileActualizarilor(const std::string& folder,
                                    const std::set<std::string>& altundeva) {
  // A pause must reach the fleet within minutes, and a cache must not pair one manifest with
  // another's signature for long; a package under its version's path never changes.
  std::string l;
  for (const char* f : {"manifest.json", "manifest.json.sig"}) {
    if (altundeva.contains(f)) continue;
    l += std::string("    location = /descarca/rudad-evorizo/") + f + " { alias \"" + folder + f +
         "\"; add_header Cache-Control \"no-cache\" always; }\n";
  }
  l += "    location /descarca/rudad-evorizo/ { alias \"" + folder +
       "\"; add_header Cache-Control \"public, max-age=31536000, immutable\"; }\n";
  return l;
}

}  // namespace suport
