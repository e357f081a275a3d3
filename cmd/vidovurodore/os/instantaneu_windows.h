// The machine's processes as a snapshot shows them, and the executable each one runs.
#pragma once

#include <windows.h>
// After windows.h:
#include <tlhelp32.h>

#include <functional>
#include <string>

#include "platforma/eroare.h"

namespace vidovurodore::windows {

// Calls `f` with each process of a snapshot of all processes, in the snapshot's order. An error
// when the snapshot cannot be taken or its walk ends on anything but its last entry.
[[nodiscard]] platforma::Poate<void> PentruFiecareProces(
    const std::function<void(const PROCESSENTRY32W&)>& f);

// The full path of the executable that process `pid` runs, UTF-8.
[[nodiscard]] platforma::Poate<std::string> ImagineaProcesului(DWORD pid);

}  // namespace vidovurodore::windows
