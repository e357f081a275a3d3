// Platform-free helpers of the crypto layer: hexadecimal text of digests.
#include "platforma/cripto.h"

namespace platforma {

std::string Hex(std::span<const std::uint8_t> octeti) {
  static constexpr char kCifre[] = "0123456789abcdef";
  std::string r;
  r.reserve(octeti.size() * 2);
  for (std::uint8_t o : octeti) {
    r += kCifre[o >> 4];
    r += kCifre[o & 0x0f];
  }
  return r;
}

}  // namespace platforma
