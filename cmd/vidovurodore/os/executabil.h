// The full path of the running executable.
#pragma once

#include <string>

#include "platforma/eroare.h"

namespace vidovurodore {

// /proc/self/exe on POSIX, GetModuleFileNameW on Windows; UTF-8.
[[nodiscard]] platforma::Poate<std::string> caleaExecutabilului();

}  // namespace vidovurodore
