// The headless window's loop with its clock and pause given (the POSIX build's window).
#pragma once

#include <chrono>
#include <functional>

#include "wingui/fereastra.h"

namespace wingui {

using MomentFereastra = std::chrono::steady_clock::time_point;

// ArataActualizarea without a screen: asks `vedere` at once, then at every 500 ms of a grid
// counted from `acum()`, sleeping through `dormiPana`, until the view closes the window.
void ArataFaraEcran(const FunctieVedere& vedere, const std::function<MomentFereastra()>& acum,
                    const std::function<void(MomentFereastra)>& dormiPana);

}  // namespace wingui
