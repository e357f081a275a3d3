// The publisher check as the measured tool runs it.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace bench {

// The platform's publisher check of `cale`; on Linux with the authorities of the PEM file
// `autoritati` trusted, on Windows with the system's Root store.
[[nodiscard]] platforma::Poate<void> VerificaEditorul(const std::string& cale,
                                                      const std::string& autoritati);

// Makes the system's own check trust the authority of the PEM file `certificat` until the process
// ends: on Windows it enters the machine's Root store; on Linux nothing (the check is told).
void IncredeInAutoritate(const std::string& certificat);

}  // namespace bench
