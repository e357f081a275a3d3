// The installers that the cycle's unit tests serve from their fake environments, and the
// manifest's entry for each.
#pragma once

#include <string>

#include "platforma/json.h"
#include "tests/suport/semnare.h"

namespace suport {

// The bytes of version `v`'s installer: distinct per version, a few KiB so that a download can
// be cut and resumed inside it.
inline std::string InstalatorDeTest(const std::string& v) {
  return "instalator " + v + std::string(5000, 'x');
}

// The manifest's package entry for `continut`, served as version `v`'s installer.
inline platforma::Json IntrarePachet(const std::string& v, const std::string& continut,
                                     const std::string& sha256) {
  return {{"cale", "rudad-evorizo/" + v + "/setup.exe"},
          {"sha256", sha256},
          {"octeti", continut.size()}};
}
inline platforma::Json IntrarePachet(const std::string& v, const std::string& continut) {
  return IntrarePachet(v, continut, Sha256Hex(continut));
}

}  // namespace suport
