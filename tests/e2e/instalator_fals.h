// What the test installer program and the harness that fills in its settings share.
#pragma once

#include <cstddef>

namespace e2e {

// The settings block of the installer program: this marker, then the settings' lines.
inline constexpr char kMarcajSetariInstalator[] = "VIDOVURODORE-INSTALATOR-DE-TEST\n";
inline constexpr std::size_t kMarimeSetariInstalator = 1024;

}  // namespace e2e
