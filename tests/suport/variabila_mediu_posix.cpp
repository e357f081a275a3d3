// Environment variables through setenv and unsetenv.
#include <cstdlib>
#include <utility>

#include "tests/suport/variabila_mediu.h"

namespace suport {
namespace {

void SeteazaVariabila(const std::string& nume, const std::optional<std::string>& valoare) {
  if (valoare) {
    ::setenv(nume.c_str(), valoare->c_str(), 1);
  } else {
    ::unsetenv(nume.c_str());
  }
}

}  // namespace

VariabilaTemporara::VariabilaTemporara(std::string nume, const std::optional<std::string>& valoare)
    : nume_(std::move(nume)) {
  if (const char* v = std::getenv(nume_.c_str())) inainte_ = v;
  SeteazaVariabila(nume_, valoare);
}

VariabilaTemporara::~VariabilaTemporara() {
  SeteazaVariabila(nume_, inainte_);
}

}  // namespace suport
