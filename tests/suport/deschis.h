// A file or folder that every user of the machine may write, on either platform.
#pragma once

#include <string>

namespace suport {

// POSIX: mode 0777. Windows: Everyone's full rights (DaTuturor).
void DeschideTuturor(const std::string& cale);

}  // namespace suport
