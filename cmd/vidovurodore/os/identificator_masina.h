// The machine's own identifier, from which its places in the fleet are drawn.
#pragma once

#include <string>

namespace vidovurodore {

// Windows: MachineGuid of HKLM\SOFTWARE\Microsoft\Cryptography, from the 64-bit view of the
// registry whatever the program's own; POSIX: the first line of /etc/machine-id. Empty when it
// cannot be read. Both are made anew when a system image is prepared for cloning, so clones get
// places of their own.
std::string IdentificatorMasina();

// The computer's name (Windows: the NetBIOS name; POSIX: the host name); empty when it cannot be
// read. Clones made without a new identifier still get names of their own.
std::string NumeCalculator();

}  // namespace vidovurodore
