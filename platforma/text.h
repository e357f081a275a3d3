// Texts in the system's conventions: quoted texts, durations, lists and booleans.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platforma/timp.h"

namespace platforma {

// A text in double quotes: a quote or backslash behind a backslash, \a \b \f \n \r \t \v for
// those controls, other unprintable characters as \xHH, \uHHHH or \UHHHHHHHH, and each byte
// that is not UTF-8 as \xHH; printable characters as they are.
std::string Citat(std::string_view text);

// A duration in hours, minutes and seconds, each with its unit: 1m0s, 10m0s, 1.5s, 250ms, 0s.
std::string TextDurata(Durata d);

inline std::string TextBool(bool b) {
  return b ? "true" : "false";
}

// A list in square brackets with blanks between the elements: [1 3].
template <class T, class F>
std::string TextLista(const std::vector<T>& elemente, F text) {
  std::string r = "[";
  for (std::size_t i = 0; i < elemente.size(); ++i) {
    if (i) r += ' ';
    r += text(elemente[i]);
  }
  return r + "]";
}

// The pieces of `text` between any of the `separatori`; empty pieces kept.
std::vector<std::string_view> Desparte(std::string_view text, std::string_view separatori);

// Leading and trailing white space removed.
std::string_view Curata(std::string_view text);

}  // namespace platforma
