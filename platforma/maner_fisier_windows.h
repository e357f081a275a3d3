// An open file's handle, closed when it goes. Only opened handles are given to it: a failed
// CreateFileW's INVALID_HANDLE_VALUE is checked before.
#pragma once

#include <windows.h>

#include <memory>

namespace platforma {

struct InchideManer {
  using pointer = HANDLE;
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using ManerFisier = std::unique_ptr<void, InchideManer>;

}  // namespace platforma
