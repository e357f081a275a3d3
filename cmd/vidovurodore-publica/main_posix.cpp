// The publisher's tool on POSIX.
#include <iostream>

#include "cmd/vidovurodore-publica/publica.h"

int main(int argc, char** argv) {
  namespace p = vidovurodore::publica;
  return p::Publica(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                    p::UnelteReale());
}
