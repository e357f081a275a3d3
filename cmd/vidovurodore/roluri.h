// The progress window role, as the entry point hands over to it.
#pragma once

#include <string>

namespace vidovurodore {

// The progress window host for `tinta`; returns when the window has closed.
void ruleazaFereastra(const std::string& tinta);

}  // namespace vidovurodore
