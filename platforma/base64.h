// Standard base64 (RFC 4648 alphabet, "=" padding required).
#pragma once

#include <string>
#include <string_view>

#include "platforma/eroare.h"

namespace platforma {

std::string CodeazaBase64(std::string_view octeti);
// Strict: padding required, no stray characters, unused bits zero. Carriage
// returns and line feeds anywhere are skipped, as line-wrapped text has them.
[[nodiscard]] Poate<std::string> DecodeazaBase64(std::string_view text);

}  // namespace platforma
