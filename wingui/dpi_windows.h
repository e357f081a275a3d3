// The DPI the progress window scales with.
#pragma once

namespace wingui {

// Makes the calling thread DPI-aware and returns the system DPI, 96 when it cannot be read.
int threadDPI();

}  // namespace wingui
