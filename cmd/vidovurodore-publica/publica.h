// The publisher's tool "vidovurodore-publica": its words and their exit statuses.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cmd/vidovurodore-publica/unelte.h"

namespace vidovurodore::publica {

// `cuvinte` are the command-line words after the program's own path. Returns the exit status:
// 0 success, 1 failure, 2 wrong words (with the usage line on standard error).
int Publica(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err,
            const Unelte& u);

}  // namespace vidovurodore::publica
