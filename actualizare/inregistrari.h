// The records through which the machine answers the policy (the interfaces that ask for them:
// mediu.h and sistem.h), and the data folder's paths.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Eroare;
using platforma::Poate;
using platforma::Timp;

struct Pachet;

// The agent's activity as one cycle sees it; all zero when the agent does not answer.
struct StareAgent {
  bool Ruleaza = false;
  std::int64_t Ocupat = 0;
  Timp UltimaCerereLa;
  bool FereastraDeschisa = false;
  bool operator==(const StareAgent&) const = default;
};

// Health of the installed agent as the guard sees it.
struct Sanatate {
  std::string Versiune;
  bool TunelConectat = false;
  std::string Sesiune;
  bool operator==(const Sanatate&) const = default;
};

// Where and how the agent ran just before an installation.
struct Rulare {
  bool AgentPornit = false;
  bool TunelConectat = false;
  std::vector<std::string> Unde;
  std::string Servea;
  bool operator==(const Rulare&) const = default;
};

struct ManifestDescarcat {
  std::string octeti;
  std::string semnatura;
};

// The data folder: "ProgramFiles" (or the platform's default) / Tolvane Zaruvid / vidovurodore.
std::string DirectorImplicit();
// "stare.json" in the data folder; empty when the folder is empty.
std::string CaleStareImplicita();
// The same rule for a given value of "ProgramFiles".
std::string DirectorDin(const std::string& programFiles);
// "fereastra" in "garda" of the data folder `dir`: what the windows run and read as the
// session's user, the only place of the data folder that users may read.
std::string FolderulFerestrelor(const std::string& dir);
// The windows' copy of the state file `caleStare`: "stare.json" in the windows' folder of the
// data folder that holds it. The windows read this copy, never the state file itself, so that
// no user can hold the file that the service and the guard replace.
std::string CaleVederii(const std::string& caleStare);
// The copy of the default state file; empty when the data folder is empty.
std::string CaleVedereImplicita();

}  // namespace actualizare
