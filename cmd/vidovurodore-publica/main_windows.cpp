// The publisher's tool on Windows: the words arrive as UTF-16 and go on as UTF-8.
#include <iostream>

#include "cmd/vidovurodore-publica/publica.h"
#include "platforma/text_windows.h"

int wmain(int argc, wchar_t** argv) {
  namespace p = vidovurodore::publica;
  std::vector<std::string> cuvinte;
  for (int i = 1; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  return p::Publica(cuvinte, std::cout, std::cerr, p::UnelteReale());
}
