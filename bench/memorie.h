// What a measured process reports about itself: memory, CPU time and bytes sent to the disk.
#pragma once

#include <string>

namespace bench {

// "cheie=valoare" pairs separated by blanks: resident and anonymous (private) memory now, its
// peak, CPU seconds so far, and where the platform counts them, bytes written to storage.
std::string RaportProces();

}  // namespace bench
