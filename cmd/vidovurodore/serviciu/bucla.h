// The periodic loop of cycles on a fixed grid, until a stop signal.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cmd/vidovurodore/serviciu/semnal.h"

namespace vidovurodore {

// Runs `ciclu` at once, then at every tick of a grid of `perioada` counted from
// the start. A running cycle is never interrupted; ticks missed during a long
// cycle collapse into one, which runs at once.
void buclaCu(const std::function<void()>& ciclu, SemnalOprire& stop,
             std::chrono::steady_clock::duration perioada);

// Cycles for the data folder `dir` at once and then every 60 seconds until `stop` is raised. The
// cycles share one memory of the packages they have checked, which lives as long as the loop.
void bucla(const std::string& dir, SemnalOprire& stop);

}  // namespace vidovurodore
