// Whether the guard may run inside the job of the process that starts it.
#pragma once

#include <windows.h>

#include "platforma/eroare.h"

namespace vidovurodore::windows {

// An error saying why when a job with the limits `limite` (JOBOBJECT_BASIC_LIMIT_INFORMATION's
// LimitFlags) would end the guard before it is done: a job that ends its processes when it
// closes closes when the service's process ends, and the agent's installer stops the service.
[[nodiscard]] platforma::Poate<void> GardaPoateRulaInSlujba(DWORD limite);

}  // namespace vidovurodore::windows
