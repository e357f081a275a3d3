// Standard base64.
#include "platforma/base64.h"

#include <array>
#include <cstdint>

namespace platforma {

namespace {

constexpr char kAlfabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> Invers() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabet[i])] = std::int8_t(i);
  return t;
}
constexpr auto kInvers = Invers();

}  // namespace

std::string CodeazaBase64(std::string_view o) {
  std::string s;
  s.reserve((o.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto b = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(o[k])); };
  for (; i + 3 <= o.size(); i += 3) {
    const std::uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    s += kAlfabet[v >> 18];
    s += kAlfabet[(v >> 12) & 63];
    s += kAlfabet[(v >> 6) & 63];
    s += kAlfabet[v & 63];
  }
  if (o.size() - i == 1) {
    const std::uint32_t v = b(i) << 16;
    s += kAlfabet[v >> 18];
    s += kAlfabet[(v >> 12) & 63];
    s += "==";
  } else if (o.size() - i == 2) {
    const std::uint32_t v = b(i) << 16 | b(i + 1) << 8;
    s += kAlfabet[v >> 18];
    s += kAlfabet[(v >> 12) & 63];
    s += kAlfabet[(v >> 6) & 63];
    s += '=';
  }
  return s;
}

Poate<std::string> DecodeazaBase64(std::string_view text) {
  std::string curat;
  curat.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') curat += c;
  }
  if (curat.size() % 4 != 0) return Esec("base64 invalid: lungime greșită");
  std::string o;
  o.reserve(curat.size() / 4 * 3);
  for (std::size_t i = 0; i < curat.size(); i += 4) {
    const bool ultimul = i + 4 == curat.size();
    int pad = 0;
    if (ultimul && curat[i + 3] == '=') pad = curat[i + 2] == '=' ? 2 : 1;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const std::int8_t x = k < 4 - pad ? kInvers[static_cast<unsigned char>(curat[i + k])] : 0;
      if (x < 0)
        return Esec("base64 invalid: caracter nepermis la poziția " + std::to_string(i + k));
      v = v << 6 | std::uint32_t(x);
    }
    // Unused low bits must be zero, so each byte string has one encoding only.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) {
      return Esec("base64 invalid: biți de umplutură nenuli");
    }
    o += char(v >> 16);
    if (pad < 2) o += char((v >> 8) & 0xFF);
    if (pad < 1) o += char(v & 0xFF);
  }
  return o;
}

}  // namespace platforma
