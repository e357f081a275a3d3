// Waiting in real time for something another process or thread does.
#pragma once

#include <chrono>
#include <functional>

namespace suport {

// True once `conditie` holds, asked every 20 ms for at most `limita`.
[[nodiscard]] bool AsteaptaPanaCand(const std::function<bool()>& conditie,
                                    std::chrono::milliseconds limita = std::chrono::seconds(20));

}  // namespace suport
