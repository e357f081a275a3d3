// The cycle runner: one cycle against the real machine, and the loop of cycles.
#pragma once

#include <string>

#include "cmd/vidovurodore/semnal.h"

namespace vidovurodore {

// One update cycle for the data folder `dir`; nothing escapes it.
void ciclu(const std::string& dir);
// Cycles at once and then every 60 seconds until `stop` is raised.
void bucla(const std::string& dir, SemnalOprire& stop);
// The running agent's version from its health answer, or empty text.
std::string versiuneaInstalata();

}  // namespace vidovurodore
