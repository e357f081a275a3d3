// The entry point: the first word picks the role.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vidovurodore {

// The roles of the executable, by the first command-line word.
enum class Rol {
  Serviciu,
  Administrare,
  Versiune,
  Fereastra,
  VerificaPachet,
  Garda,
  OData,
  Stare,
  Diagnostic
};

// What the words ask for, read without doing anything: the role, the words after the first,
// and whether their number is the one the role takes (roles that ignore them take any).
struct Alegere {
  Rol rol = Rol::Serviciu;
  std::vector<std::string> argumente;
  bool numarBun = true;
};
Alegere AlegeRolul(const std::vector<std::string>& cuvinte);

// `cuvinte` are the command-line words after the program's own path. Returns the exit status.
int Intrare(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err);

}  // namespace vidovurodore
