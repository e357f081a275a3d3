// The text from which this machine's places in the fleet are drawn.
#pragma once

#include <string>

namespace vidovurodore {

// The file of the data folder that keeps a machine's own random value, where the system gives no
// identifier.
inline constexpr char kFisierIdentitate[] = "identitate_masina";

// The machine's identifier `id` with the computer's name `nume`: clones that kept one
// identifier still differ by name. Where `id` is empty, a random value made once and kept in
// the data folder `dir` (written whole, under the folder's rules, like the state) stands in for
// it, so that machines without an identifier do not share one place. `pastreaza` false: nothing
// is written (a reader such as "diagnostic"); without a kept value, a value for this call alone.
std::string IdentitateDin(const std::string& dir, const std::string& id, const std::string& nume,
                          bool pastreaza);

// The same with the system's identifier and name.
std::string IdentitateaMasinii(const std::string& dir, bool pastreaza);

}  // namespace vidovurodore
