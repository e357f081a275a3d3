// UTF-8 decoding, strict: the one reading every text convention here shares.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platforma {

struct CaracterUtf8 {
  char32_t cod;
  std::size_t lungime;  // bytes taken, 1 to 4
};

// The code point at the start of `t`; nullopt for an empty text or a malformed sequence
// (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::optional<CaracterUtf8> PrimulCaracter(std::string_view t);

}  // namespace platforma
