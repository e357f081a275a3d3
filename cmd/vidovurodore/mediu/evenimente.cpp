// The service's own events.
#include "cmd/vidovurodore/mediu/evenimente.h"

#include "vidovurodore/setari.h"

namespace vidovurodore {

std::string TextInserat(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (const char c : text) {
    r += c;
    if (c == '%') r += "\u200b";
  }
  return r;
}

actualizare::Eveniment evenimentServiciuPornit(const std::string& dir) {
  return {actualizare::eveniment::kServiciuPornit, actualizare::TipEveniment::Informatie,
          std::string(setari::versiune) + " pornit, folderul " + dir};
}

actualizare::Eveniment evenimentServiciuOprit() {
  return {actualizare::eveniment::kServiciuOprit, actualizare::TipEveniment::Informatie,
          std::string(setari::versiune) + " oprit"};
}

}  // namespace vidovurodore
