// The periodic loop of cycles on a fixed grid, until a stop signal.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cmd/vidovurodore/semnal.h"

namespace vidovurodore {

// Runs `ciclu` at once, then at every tick of a grid of `perioada` counted from
// the start. A running cycle is never interrupted; ticks missed during a long
// cycle collapse into one, which runs at once.
void buclaCu(const std::function<void()>& ciclu, SemnalOprire& stop,
             std::chrono::steady_clock::duration perioada);

// Runs `ciclu` and catches whatever escapes it, logging
// "[vidovurodore] ciclul a căzut: %v".
void farCadere(const std::function<void()>& ciclu);

}  // namespace vidovurodore
