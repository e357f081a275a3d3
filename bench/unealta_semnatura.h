// The publisher check as the measured tool runs it.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace bench {

// The platform's publisher check of `cale`; on Linux with the authorities of the PEM file
// `autoritati` trusted, under Wine with the system's (which does not check chains).
[[nodiscard]] platforma::Poate<void> VerificaEditorul(const std::string& cale,
                                                      const std::string& autoritati);

}  // namespace bench
