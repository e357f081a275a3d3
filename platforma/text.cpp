// Texts in the system's conventions.
#include "platforma/text.h"

#include <cstdint>

#include "platforma/utf8.h"

namespace platforma {

namespace {

const char* kHex = "0123456789abcdef";

void HexN(std::string& s, std::uint32_t v, int cifre) {
  for (int i = cifre - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
}

// Format and separator characters that a reader would not see.
bool Tiparibil(std::uint32_t r) {
  if (r < 0x20 || r == 0x7F || (r >= 0x80 && r <= 0x9F)) return false;
  if (r == 0xAD || (r >= 0x200B && r <= 0x200F) || (r >= 0x2028 && r <= 0x202E) ||
      (r >= 0x2060 && r <= 0x206F) || r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB) ||
      (r >= 0xE000 && r <= 0xF8FF) || (r & 0xFFFE) == 0xFFFE) {
    return false;
  }
  return true;
}

// The integer part of v / 10^prec and its fraction without trailing zeros.
std::string Fractie(std::uint64_t v, int prec) {
  std::uint64_t p = 1;
  for (int i = 0; i < prec; ++i) p *= 10;
  std::string s = std::to_string(v / p);
  std::uint64_t f = v % p;
  if (f != 0) {
    std::string cifre(prec, '0');
    for (int i = prec - 1; i >= 0; --i, f /= 10) cifre[i] = char('0' + f % 10);
    while (cifre.back() == '0') cifre.pop_back();
    s += '.';
    s += cifre;
  }
  return s;
}

}  // namespace

std::string Citat(std::string_view t) {
  std::string s = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const auto car = PrimulCaracter(t.substr(i));
    if (!car) {
      s += "\\x";
      HexN(s, static_cast<unsigned char>(t[i]), 2);
      ++i;
      continue;
    }
    const std::uint32_t r = car->cod;
    const std::size_t n = car->lungime;
    switch (r) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\a':
        s += "\\a";
        break;
      case '\b':
        s += "\\b";
        break;
      case '\f':
        s += "\\f";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      case '\v':
        s += "\\v";
        break;
      default:
        if (Tiparibil(r)) {
          s.append(t.substr(i, n));
        } else if (r < 0x80) {
          s += "\\x";
          HexN(s, r, 2);
        } else if (r < 0x10000) {
          s += "\\u";
          HexN(s, r, 4);
        } else {
          s += "\\U";
          HexN(s, r, 8);
        }
    }
    i += n;
  }
  return s + "\"";
}

std::string TextDurata(Durata d) {
  const std::int64_t v = d.count();
  if (v == 0) return "0s";
  const bool negativ = v < 0;
  const std::uint64_t u =
      negativ ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string r;
  if (u < 1'000'000'000) {
    if (u < 1'000) {
      r = std::to_string(u) + "ns";
    } else if (u < 1'000'000) {
      r = Fractie(u, 3) + "µs";
    } else {
      r = Fractie(u, 6) + "ms";
    }
  } else {
    std::uint64_t sec = u / 1'000'000'000;
    std::string fractie = Fractie(u % 1'000'000'000, 9);  // "0" or "0.xxx"
    r = std::to_string(sec % 60) + fractie.substr(1) + "s";
    sec /= 60;
    if (sec > 0) {
      r = std::to_string(sec % 60) + "m" + r;
      sec /= 60;
      if (sec > 0) r = std::to_string(sec) + "h" + r;
    }
  }
  return negativ ? "-" + r : r;
}

std::string_view Curata(std::string_view t) {
  constexpr std::string_view spatii = " \t\n\v\f\r";
  const auto start = t.find_first_not_of(spatii);
  if (start == std::string_view::npos) return {};
  const auto sfarsit = t.find_last_not_of(spatii);
  return t.substr(start, sfarsit - start + 1);
}

}  // namespace platforma

namespace platforma {

std::vector<std::string_view> Desparte(std::string_view text, std::string_view separatori) {
  std::vector<std::string_view> parti;
  for (;;) {
    const auto p = text.find_first_of(separatori);
    parti.push_back(text.substr(0, p));
    if (p == std::string_view::npos) return parti;
    text.remove_prefix(p + 1);
  }
}

}  // namespace platforma
