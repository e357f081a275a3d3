// The data folder, the state file's path and its windows' copy.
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

std::string FolderulFerestrelor(const std::string& dir) {
  return platforma::Alatura(platforma::Alatura(dir, "garda"), "fereastra");
}

std::string CaleVederii(const std::string& caleStare) {
  return platforma::Alatura(FolderulFerestrelor(platforma::DirectorulLui(caleStare)),
                            platforma::NumeFisier(caleStare));
}

std::string CaleVedereImplicita() {
  const std::string stare = CaleStareImplicita();
  return stare.empty() ? "" : CaleVederii(stare);
}

}  // namespace actualizare
