// The program's entry on Windows: the words arrive as UTF-16 and go on as UTF-8.
#include <windows.h>

#include <iostream>

#include "cmd/vidovurodore/intrare.h"
#include "platforma/text_windows.h"

namespace {

// The program writes UTF-8 (the operators' words print Romanian for a person): a console shows it
// as such while the program runs, and gets its own code page back at the end. Pipes and files
// (scripts, the service) are left alone.
class ConsolaUtf8 {
 public:
  ConsolaUtf8() {
    DWORD mod = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mod)) {
      veche_ = GetConsoleOutputCP();
      if (veche_ != CP_UTF8 && !SetConsoleOutputCP(CP_UTF8)) veche_ = 0;
    }
  }
  ~ConsolaUtf8() {
    if (veche_ != 0 && veche_ != CP_UTF8) SetConsoleOutputCP(veche_);
  }
  ConsolaUtf8(const ConsolaUtf8&) = delete;
  ConsolaUtf8& operator=(const ConsolaUtf8&) = delete;

 private:
  UINT veche_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Before anything else: a DLL loaded from here on (by name, at run time) comes from System32
  // only, never from beside the program or from the working folder. The static imports were
  // loaded before this line; what guards them is that nobody but the system account and
  // Administrators may write the folders the program runs from (checked before a guard starts,
  // and by the guard itself).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> cuvinte;
  for (int i = 1; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  const ConsolaUtf8 consola;
  const int cod = vidovurodore::Intrare(cuvinte, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return cod;
}
