// A test installer of the fake agent as a real Windows program. Its settings are written into
// the copy at test time, before the copy is signed (harness: InstalatorulAgentului):
//   folder=<the agent's program folder>
//   versiune=<the version it installs>
//   cod=<its exit code>
// Run as "/S /ACTUALIZARE", it writes the version into "versiune.txt" of the program folder,
// appends "<versiune> <its arguments>" to "instalari.txt" there, and exits with the code.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/e2e/instalator_fals.h"

namespace {

// Where the settings go: the marker, then "key=value" lines, NUL-padded to the end. Volatile,
// so that the compiler keeps the bytes as they are in the file and reads them at run time.
volatile const char kSetari[e2e::kMarimeSetariInstalator] = "VIDOVURODORE-INSTALATOR-DE-TEST\n";
static_assert(std::string_view("VIDOVURODORE-INSTALATOR-DE-TEST\n") ==
              e2e::kMarcajSetariInstalator);

std::map<std::string, std::string> Setari() {
  std::string text;
  for (std::size_t i = std::string_view(e2e::kMarcajSetariInstalator).size();
       i < sizeof kSetari && kSetari[i] != '\0'; ++i) {
    text += kSetari[i];
  }
  std::map<std::string, std::string> r;
  std::size_t inceput = 0;
  while (inceput < text.size()) {
    std::size_t sfarsit = text.find('\n', inceput);
    if (sfarsit == std::string::npos) sfarsit = text.size();
    const std::string rand = text.substr(inceput, sfarsit - inceput);
    if (const auto egal = rand.find('='); egal != std::string::npos) {
      r[rand.substr(0, egal)] = rand.substr(egal + 1);
    }
    inceput = sfarsit + 1;
  }
  return r;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  auto setari = Setari();
  if (setari["folder"].empty() || setari["versiune"].empty()) {
    std::fputs("instalatorul de test nu are setari\n", stderr);
    return 97;
  }
  const std::string folder = setari["folder"];
  const std::string versiune = setari["versiune"];
  std::string rand = versiune + " ";
  for (int i = 1; i < argc; ++i) rand += (i > 1 ? " " : "") + platforma::Ingust(argv[i]);
  if (!platforma::ScrieFisier(platforma::Alatura(folder, "versiune.txt"), versiune + "\n",
                              platforma::kMod644)) {
    return 98;
  }
  const std::string instalari = platforma::Alatura(folder, "instalari.txt");
  const std::string inainte = platforma::CitesteFisier(instalari).value_or("");
  if (!platforma::ScrieFisier(instalari, inainte + rand + "\n", platforma::kMod644)) return 99;
  return std::stoi(setari["cod"].empty() ? "0" : setari["cod"]);
}
