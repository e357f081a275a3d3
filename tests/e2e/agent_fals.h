// What the fake agent needs of its platform: its own folder, its session and the stop request.
#pragma once

#include <chrono>
#include <string>

namespace agent_fals {

// The folder of the running executable.
std::string FolderulPropriu();
// The session text the agent reports: the uid in decimal on POSIX, the session number on Windows.
std::string Sesiunea();

// Prepares the stop request; called before any other thread starts.
void PregatesteOprirea();
// Waits up to `limita` for a stop request (SIGTERM or SIGINT; the stop events on Windows).
bool AsteaptaOprirea(std::chrono::milliseconds limita);

}  // namespace agent_fals
