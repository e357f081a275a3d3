// The file names a package may be stored under.
#include "actualizare/nume_pachet.h"

#include <string>

namespace actualizare {
namespace {

// The stem up to the first dot, without trailing blanks, in upper-case ASCII: what Windows
// compares with its device names.
std::string stemul(std::string_view nume) {
  std::string_view s = nume.substr(0, nume.find('.'));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string r;
  for (const char c : s) r += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return r;
}

bool eDispozitiv(std::string_view nume) {
  const std::string s = stemul(nume);
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (s == d) return true;
  }
  if (s.size() < 4 || (!s.starts_with("COM") && !s.starts_with("LPT"))) return false;
  const std::string_view cifra = std::string_view(s).substr(3);
  // A digit, or the superscript one, two or three that Windows also takes for a port number.
  return (cifra.size() == 1 && cifra[0] >= '0' && cifra[0] <= '9') || cifra == "\u00B9" ||
         cifra == "\u00B2" || cifra == "\u00B3";
}

}  // namespace

// --- Security-critical: the name joined to "descarcari" must not leave it, nor name a device.
bool NumeDePachetFolosibil(std::string_view nume) {
  if (nume.empty() || nume == "." || nume == ".." || nume.size() > kNumePachetMaxim) return false;
  for (const char c : nume) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  if (nume.back() == '.' || nume.back() == ' ') return false;
  return !eDispozitiv(nume);
}
// --- End of the security-critical stretch.

}  // namespace actualizare
