// The edits of the server folder: a new version with its packages, a channel, a withdrawal, the
// lowest supported version. Each refuses what a client would refuse, before it writes anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/vidovurodore-publica/dosar.h"
#include "cmd/vidovurodore-publica/unelte.h"

namespace vidovurodore::publica {

struct Adaugare {
  std::string versiune;
  std::string pachetWindows;
  std::string pachetMac;
  std::optional<std::string> nota;
  std::vector<std::string> canale;
  // Skips the publisher check of the Windows package; only for the test channel "proba".
  bool faraSemnatura = false;
};

// Each returns the line the tool prints on success.
[[nodiscard]] Poate<std::string> Adauga(const Dosar& d, const Adaugare& a, const Unelte& u);
[[nodiscard]] Poate<std::string> SchimbaCanalul(const Dosar& d, const std::string& canal,
                                                const std::string& versiune, const Unelte& u);
[[nodiscard]] Poate<std::string> Retrage(const Dosar& d, const std::string& versiune,
                                         const Unelte& u);
[[nodiscard]] Poate<std::string> SchimbaMinimul(const Dosar& d, const std::string& versiune,
                                                const Unelte& u);

}  // namespace vidovurodore::publica
