// The records through which the machine answers the policy, and the two boundary interfaces.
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

// What one update cycle needs of the machine.
class Mediu {
 public:
  virtual ~Mediu() = default;
  // The package into `dest`, created or emptied first. After an error what `dest` holds is a
  // beginning of the package, kept for a later attempt, unless the error is of kind
  // Fel::Scriere (the file itself could not be written).
  [[nodiscard]] virtual Poate<void> Descarca(const Pachet& p, const std::string& dest) = 0;
  // The rest of the package into `dest`, which holds its first `de` bytes: true when the rest
  // was appended, false when `dest` was written again from the start (the server sent the
  // whole package, or something that does not continue the file). Without a way to ask for a
  // range, the whole package.
  [[nodiscard]] virtual Poate<bool> DescarcaDeLa(const Pachet& p, const std::string& dest,
                                                 std::int64_t de) {
    (void)de;
    if (auto r = Descarca(p, dest); !r) return platforma::Esec(r.error());
    return false;
  }
  [[nodiscard]] virtual Poate<ManifestDescarcat> DescarcaManifest() = 0;
  [[nodiscard]] virtual Poate<void> PornesteGarda(const std::string& tinta, const std::string& cale,
                                                  const std::string& caleVeche) = 0;
  virtual std::string Sistem() = 0;
  virtual StareAgent StareAgentului() = 0;
  // (requested version, channel), each empty when not set or when the agent is silent.
  virtual std::pair<std::string, std::string> TintaBrokerului() = 0;
  [[nodiscard]] virtual Poate<void> VerificaSemnaturaSistemului(const std::string& cale) = 0;
  // The machine's own identifier, from which its places in the fleet are drawn; empty when it
  // cannot be read (the machine then stands last).
  virtual std::string IdentificatorulMasinii() { return ""; }
};

// What the guard's install transaction needs of the machine.
class Sistem {
 public:
  virtual ~Sistem() = default;
  [[nodiscard]] virtual Poate<Rulare> CeRuleaza() = 0;
  // The installer's exit code.
  [[nodiscard]] virtual Poate<std::int64_t> Instaleaza() = 0;
  [[nodiscard]] virtual Poate<void> Intoarce() = 0;
  [[nodiscard]] virtual Poate<void> OpresteAgentul(const Rulare& r) = 0;
  [[nodiscard]] virtual Poate<void> PastreazaVechiul() = 0;
  [[nodiscard]] virtual Poate<void> PornesteAgentul(const Rulare& r) = 0;
  [[nodiscard]] virtual Poate<Sanatate> SanatateaAgentului() = 0;
  [[nodiscard]] virtual Poate<void> VerificaPachetul() = 0;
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
