// The Linux stand-in of the publisher check with a chosen set of trusted authorities.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace vidovurodore {

// verificaSemnaturaOS with only the authorities of the PEM file `autoritati` trusted, instead of
// the system's store. For tests; the program itself never names another store.
[[nodiscard]] platforma::Poate<void> verificaSemnaturaCuAutoritati(const std::string& cale,
                                                                   const std::string& autoritati);

}  // namespace vidovurodore
