// The periodic loop of cycles on a fixed grid, until a stop signal.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/serviciu/semnal.h"

namespace vidovurodore {

using MomentBucla = std::chrono::steady_clock::time_point;
// The loop's clock, and its pause until a moment: true when the stop came first.
using CeasBucla = std::function<MomentBucla()>;
using PauzaBucla = std::function<bool(MomentBucla)>;

// Runs `ciclu` at once, then at every tick of a grid of `perioada` counted from the end of the
// first cycle. A running cycle is never interrupted; ticks missed during a long cycle collapse
// into one, which runs at once. The loop reads no clock and sleeps by itself: it is given both.
void buclaPe(const std::function<void()>& ciclu, std::chrono::steady_clock::duration perioada,
             const CeasBucla& acum, const PauzaBucla& asteaptaPana);

// buclaPe on the monotonic clock, pausing on `stop`.
void buclaCu(const std::function<void()>& ciclu, SemnalOprire& stop,
             std::chrono::steady_clock::duration perioada);

// Cycles for the data folder `dir` through `dep` at once and then every 60 seconds until `stop` is
// raised. The cycles share one memory of the packages they have checked, which lives as long as the
// loop.
void bucla(const std::string& dir, const Dependinte& dep, SemnalOprire& stop);

}  // namespace vidovurodore
