// The account a token stands for, as the bytes of its SID.
#pragma once

#include <windows.h>

#include <vector>

namespace vidovurodore::windows {

// The user of `token`, copied out; empty when it cannot be read.
std::vector<BYTE> UtilizatorulTokenului(HANDLE token);
// The user of this process's token: the system account for the service; empty when unknown.
std::vector<BYTE> UtilizatorulMeu();

}  // namespace vidovurodore::windows
