// UTF-8 to UTF-16LE, a piece at a time.
#include "cmd/vidovurodore/semnatura/utf16le.h"

#include <cstddef>
#include <cstdint>

#include "platforma/utf8.h"

namespace vidovurodore::authenticode {

std::string Utf16Le::adauga(std::string_view t, bool ultima) {
  rest_.append(t);
  std::string r;
  r.reserve(rest_.size() * 2);
  const auto unitate = [&](std::uint32_t u) {
    r += char(u & 0xFF);
    r += char(u >> 8);
  };
  const std::string_view text = rest_;
  std::size_t i = 0;
  // No sequence is longer than 4 bytes, so what can be decided with 4 bytes in view is
  // decided as it would be with the whole text in view.
  while (i < text.size() && (ultima || text.size() - i >= 4)) {
    const auto car = platforma::PrimulCaracter(text.substr(i));
    std::uint32_t rune = car ? car->cod : 0xFFFD;
    const std::size_t lungime = car ? car->lungime : 1;
    if (rune >= 0x10000) {
      rune -= 0x10000;
      unitate(0xD800 | (rune >> 10));
      unitate(0xDC00 | (rune & 0x3FF));
    } else {
      unitate(rune);
    }
    i += lungime;
  }
  rest_.erase(0, i);
  return r;
}

}  // namespace vidovurodore::authenticode
