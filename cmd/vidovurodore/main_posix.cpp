// The program's entry on POSIX.
#include <sys/stat.h>

#include <iostream>

#include "cmd/vidovurodore/intrare.h"

int main(int argc, char** argv) {
  // Files are created first and given their modes after: whatever mask the program was started
  // with, none of them is ever writable by others, not even for that moment.
  ::umask(022);
  return vidovurodore::Intrare(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
