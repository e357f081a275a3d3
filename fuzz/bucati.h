// Small helpers shared by the fuzz targets: the input as text, split into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace fuzz {

inline std::string_view Text(const std::uint8_t* date, std::size_t n) {
  return {reinterpret_cast<const char*>(date), n};
}

// The text before the first `separator` and the text after it (all of it and nothing when the
// separator is absent).
inline std::pair<std::string_view, std::string_view> DouaBucati(std::string_view t,
                                                                char separator) {
  const std::size_t i = t.find(separator);
  if (i == std::string_view::npos) return {t, {}};
  return {t.substr(0, i), t.substr(i + 1)};
}

// A broken promise of the code under test: libFuzzer records the input that made it.
[[noreturn]] inline void Defect() {
  std::abort();
}

}  // namespace fuzz
