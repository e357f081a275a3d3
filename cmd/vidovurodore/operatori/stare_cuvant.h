// The operators' word "stare": the state for a person or a script, read without writing anything.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vidovurodore {

// "stare" or "stare --json" for the data folder `dir`: the report on `out`; the exit status is
// the verdict's (0 up to date, 1 needs a person, 3 working on it), 2 for other words.
int stareCuvant(const std::string& dir, const std::vector<std::string>& argumente,
                std::ostream& out, std::ostream& err);

}  // namespace vidovurodore
