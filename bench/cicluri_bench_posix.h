// What the cycle measurements share: the process's CPU clock, signed installers of a chosen size,
// a bare SHA-256 of files, and cycles of the real environment against a chosen update server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actualizare/memorie_verificari.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/publicare.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace bench {

// CPU seconds of this process so far, user and system.
double SecundeCpu();

// A signed PE installer of about `octeti` bytes in `folder`: a minimal image with pseudo-random
// data after it, signed by `editor`.
std::string Instalator(const std::string& folder, const std::string& versiune, std::int64_t octeti,
                       const suport::Semnatar& editor);

// Where the cycles run: the data folder where the program looks for it (ProgramFiles points into
// `lucru`), 2.0.14 and 2.0.15 as installers of `marime` bytes signed by `editor`, published and
// served by nginx on loopback, the manifest stored as a cycle keeps it, and the fake agent at
// 2.0.15, idle, on a free port that the cycles ask.
struct ScenaCicluri {
  ScenaCicluri(suport::DirectorTemporar& lucru, std::int64_t marime,
               const suport::Semnatar& editor);
  // The agent again, at `versiune`, answering `activitate`.
  void agentLa(const std::string& versiune, const std::string& activitate);

  std::string program, dir, server, pachete, baza;
  std::optional<e2e::Nginx> nginx;
  int portAgent = 0;
  // What the cycles are handed: the fake agent's address is put in here, the publisher check by
  // the measurement.
  vidovurodore::Dependinte dep;
  std::optional<e2e::AgentFals> agent;
};

// CPU seconds of a bare SHA-256 over the files with OpenSSL's EVP and 4 MiB reads.
double CpuSha256(const std::vector<std::string>& fisiere);

// The state in `dir`; throws when it cannot be read.
actualizare::Stare StareaDin(const std::string& dir);
// A state of an agent at `instalata` whose stored manifest copy serves: no download is due.
void ScrieStareaCuManifest(const std::string& dir, const std::string& instalata);

// One cycle as the cycle runner makes it (vidovurodore::ciclu), with the update server at `baza`
// instead of the build's, and the service's memory of checked packages when one is given.
void CicluCu(const std::string& dir, const std::string& baza, const vidovurodore::Dependinte& dep,
             actualizare::MemorieVerificari* memorie = nullptr);

// The median CPU seconds of `n` cycles after `incalzire` unmeasured ones.
double CpuPeCiclu(const std::string& dir, const std::string& baza,
                  const vidovurodore::Dependinte& dep, int incalzire, int n,
                  actualizare::MemorieVerificari* memorie = nullptr);

}  // namespace bench
