// The version and digest patterns.
#include "actualizare/tipare.h"

namespace actualizare {

namespace {

bool Cifra(char c) {
  return c >= '0' && c <= '9';
}

bool Versiune(std::string_view t) {
  int grupuri = 0;
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    while (i < t.size() && Cifra(t[i])) ++i;
    if (i == start) return false;
    if (++grupuri == 3) return i == t.size();
    if (i == t.size() || t[i] != '.') return false;
    ++i;
  }
}

bool Sha256(std::string_view t) {
  if (t.size() != 64) return false;
  for (char c : t) {
    if (!Cifra(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

const Tipar reVersiune{R"(^\d+\.\d+\.\d+$)", Versiune};
const Tipar reSHA256{"^[0-9a-f]{64}$", Sha256};

}  // namespace actualizare
