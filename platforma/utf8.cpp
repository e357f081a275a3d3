// Strict UTF-8 decoding of one sequence.
#include "platforma/utf8.h"

namespace platforma {

std::optional<CaracterUtf8> PrimulCaracter(std::string_view t) {
  if (t.empty()) return std::nullopt;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return CaracterUtf8{c, 1};
  std::size_t n;
  char32_t r;
  char32_t minim;
  if ((c & 0xE0) == 0xC0) {
    n = 2, r = c & 0x1F, minim = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, r = c & 0x0F, minim = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, r = c & 0x07, minim = 0x10000;
  } else {
    return std::nullopt;
  }
  if (n > t.size()) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return std::nullopt;
    r = (r << 6) | (b(k) & 0x3F);
  }
  // An overlong form would let a disguised character pass for another.
  if (r < minim || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return std::nullopt;
  return CaracterUtf8{r, n};
}

}  // namespace platforma
