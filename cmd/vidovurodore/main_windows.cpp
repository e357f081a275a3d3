// The program's entry on Windows: the words arrive as UTF-16 and go on as UTF-8.
#include <windows.h>

#include <iostream>

#include "cmd/vidovurodore/intrare.h"
#include "platforma/text_windows.h"

int wmain(int argc, wchar_t** argv) {
  // Before anything else: a DLL loaded from here on (by name, at run time) comes from System32
  // only, never from beside the program or from the working folder. The static imports were
  // loaded before this line; what guards them is that nobody but the system account and
  // Administrators may write the folders the program runs from (checked before a guard starts,
  // and by the guard itself).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> cuvinte;
  for (int i = 1; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  return vidovurodore::Intrare(cuvinte, std::cout, std::cerr);
}
