// Which file names a package may be stored under in "descarcari".
#pragma once

#include <cstddef>
#include <string_view>

namespace actualizare {

// Names longer than this are refused: with the standard data folder, "descarcari", the version
// folder and the ".partial" suffix, a name must stay well inside Windows' 260-character paths.
inline constexpr std::size_t kNumePachetMaxim = 128;

// Whether `nume`, the last element of a package's manifest path, names one ordinary file in the
// folder it is joined to, on Windows as on POSIX: not empty, "." or ".."; no separator, drive
// colon, wildcard, quote, pipe or control character; no trailing dot or blank (Windows drops
// them, so two names would meet); not a device name such as CON, NUL, COM1 or LPT1, with or
// without an extension; at most kNumePachetMaxim bytes.
bool NumeDePachetFolosibil(std::string_view nume);

}  // namespace actualizare
