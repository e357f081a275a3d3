// The program's entry on POSIX.
#include <iostream>

#include "cmd/vidovurodore/intrare.h"

int main(int argc, char** argv) {
  return vidovurodore::Intrare(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
