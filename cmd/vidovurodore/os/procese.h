// Starting a detached copy of a program, finding one that runs, and Windows command-line quoting.
#pragma once

#include <string>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// Starts `exe` with `argumente`, detached from the caller, in the folder of `exe`,
// with standard input and output on the null device; does not wait for it.
[[nodiscard]] platforma::Poate<void> pornesteDetasatOS(const std::string& exe,
                                                       const std::vector<std::string>& argumente);

// Whether some process of the system's own runs the program file `exe` now (the same path; on
// Windows without regard to case): one of the system account (root on POSIX) or of this
// process's own account, and on Windows not with a limited token. Processes of other users, and
// processes this one may not look at, do not count.
bool RuleazaDin(const std::string& exe);

// One argument quoted so that the standard Windows command-line parser gives it
// back unchanged (blanks, quotes, backslashes, empty arguments).
std::string CitatArgument(const std::string& arg);
// The program and its arguments as one Windows command line.
std::string LinieDeComanda(const std::string& exe, const std::vector<std::string>& argumente);

}  // namespace vidovurodore
