// The data folder and the state file's path.
#include "actualizare/inregistrari.h"
#include "platforma/fisiere.h"

namespace actualizare {

std::string DirectorDin(const std::string& programFiles) {
  const std::string baza =
      programFiles.empty() ? platforma::DirectorProgrameImplicit() : programFiles;
  return platforma::Alatura(platforma::Alatura(baza, "Tolvane Zaruvid"), "vidovurodore");
}

std::string DirectorImplicit() {
  return DirectorDin(platforma::VariabilaMediu("ProgramFiles"));
}

std::string CaleStareImplicita() {
  const std::string dir = DirectorImplicit();
  return dir.empty() ? "" : platforma::Alatura(dir, "stare.json");
}

}  // namespace actualizare
