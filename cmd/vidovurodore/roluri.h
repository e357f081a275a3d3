// The guard and the progress window roles, as the entry point hands over to them.
#pragma once

#include <string>

namespace vidovurodore {

// One guard transaction for `tinta`, the new package and the old one (empty: none).
void ruleazaGarda(const std::string& dir, const std::string& tinta, const std::string& cale,
                  const std::string& caleVeche);
// The progress window host for `tinta`; returns when the window has closed.
void ruleazaFereastra(const std::string& tinta);

}  // namespace vidovurodore
