// The entry point: the first word picks the role.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vidovurodore {

// `cuvinte` are the command-line words after the program's own path. Returns the exit status.
int Intrare(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err);

}  // namespace vidovurodore
