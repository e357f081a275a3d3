// The file names a package may be stored under in "descarcari".
#include "actualizare/nume_pachet.h"

#include <gtest/gtest.h>

#include <string>

namespace actualizare {
namespace {

TEST(NumeDePachet, DoarNumeObisnuiteDeFisier) {
  struct Caz {
    std::string nume;
    bool folosibil;
  };
  const Caz cazuri[] = {
      {"setup.exe", true},
      {"Nubrisk Setup 2.0.15.exe", true},
      {"installer-ä.exe", true},
      {"con.exe.bak", false},
      {"console.exe", true},
      {"COM10.exe", true},
      {"LPT.exe", true},
      {std::string(kNumePachetMaxim, 'a'), true},
      {std::string(kNumePachetMaxim + 1, 'a'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"sub\\setup.exe", false},
      {"..\\..\\setup.exe", false},
      {"C:setup.exe", false},
      {"setup.exe:ads", false},
      {"set?up.exe", false},
      {"set*up.exe", false},
      {"set|up.exe", false},
      {"set\"up.exe", false},
      {"<setup>.exe", false},
      {std::string("set\0up.exe", 10), false},
      {"set\tup.exe", false},
      {"setup.exe.", false},
      {"setup.exe ", false},
      {"CON", false},
      {"nul", false},
      {"NUL.exe", false},
      {"aux.tar.gz", false},
      {"Prn .exe", false},
      {"com1.exe", false},
      {"LPT9", false},
      {"COM0", false},
      {"com\u00B9.exe", false},
      {"CONIN$", false},
      {"conout$.exe", false},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(NumeDePachetFolosibil(c.nume), c.folosibil) << c.nume;
  }
}

}  // namespace
}  // namespace actualizare
