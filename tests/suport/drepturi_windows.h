// Access rules as tests under Wine read and set them, and links as Wine can make them.
#pragma once

#include <string>

namespace suport {

// The rights that change a file or a folder, or what may be in it.
inline constexpr unsigned long kDrepturiScriere =
    0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000;
// FILE_GENERIC_READ | FILE_GENERIC_EXECUTE: read and run.
inline constexpr unsigned long kCitireRulare = 0x1200a9;

// What ordinary users (Everyone, Users, Authenticated Users, interactive users, guests) may do
// to `cale` that changes it; empty when nothing.
std::string CeScriuOamenii(const std::string& cale);
// All the rights that ordinary users' allowing entries give on `cale` (as itself, not through a
// link); 0 when none.
unsigned long CePotOamenii(const std::string& cale);
// Gives Everyone every right on `cale`, alone. Wine keeps it as the Unix mode 0777 and reads it
// back as Everyone's full rights, as Windows does.
void DaTuturor(const std::string& cale);
// `legatura` pointing at the folder `tinta` while the object lives: a junction, or under Wine,
// which makes none, a Unix symbolic link, which it shows as a junction. Removed at the end
// (Wine cannot remove such a link through Win32, and the standard library's removal of the
// test's folder would go round in circles on it).
class Legatura {
 public:
  Legatura(const std::string& tinta, std::string legatura);
  ~Legatura();
  Legatura(const Legatura&) = delete;
  Legatura& operator=(const Legatura&) = delete;
  bool facuta() const { return facuta_; }

 private:
  std::string legatura_;
  bool facuta_ = false;
};

// Starts `exe` with the arguments `argumente` (one command-line text) under the limited token
// linked to this process's own: under Wine, which runs everything as one user, the way to have
// a process that is not the system's own. Its process id; 0 when it did not start.
unsigned long PornesteCuTokenLimitat(const std::string& exe, const std::string& argumente);

}  // namespace suport
