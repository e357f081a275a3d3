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

// A rollout in stages of a published version: it starts at `inceput` (now when absent) and widens
// evenly over `ore` hours; pausing keeps the share reached, resuming goes on from it, finishing
// lets every machine take the version at once.
[[nodiscard]] Poate<std::string> IncepeEtapele(const Dosar& d, const std::string& versiune,
                                               const std::string& ore,
                                               const std::optional<std::string>& inceput,
                                               const Unelte& u);
[[nodiscard]] Poate<std::string> OpresteEtapele(const Dosar& d, const std::string& versiune,
                                                const Unelte& u);
[[nodiscard]] Poate<std::string> ReiaEtapele(const Dosar& d, const std::string& versiune,
                                             const Unelte& u);
[[nodiscard]] Poate<std::string> TerminaEtapele(const Dosar& d, const std::string& versiune,
                                                const Unelte& u);

}  // namespace vidovurodore::publica
