// The program's entry on Windows: the words arrive as UTF-16 and go on as UTF-8.
#include <iostream>

#include "cmd/vidovurodore/intrare.h"
#include "platforma/text_windows.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> cuvinte;
  for (int i = 1; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  return vidovurodore::Intrare(cuvinte, std::cout, std::cerr);
}
