// Whether the updater's service runs: what the guard asks before it trusts a later cycle.
#pragma once

#include <string>

namespace vidovurodore {

inline constexpr const char* kNumeServiciu = "TolvaneVadedarVidovurodore";

// The lock file that service mode holds on POSIX: holding it is what "the service runs" means.
std::string CaleLacatServiciu(const std::string& dir);

// Whether the updater's service is registered: with the service control manager on Windows; on
// POSIX, whether service mode has ever run for `dir` (its lock file is there).
bool serviciulEInregistrat(const std::string& dir);

// Whether the updater's service is running now (for the data folder `dir`, on POSIX).
bool serviciulRuleaza(const std::string& dir);

}  // namespace vidovurodore
