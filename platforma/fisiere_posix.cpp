// File operations on POSIX.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platforma/fisiere.h"

namespace platforma {

std::FILE* detaliu::Deschide(const std::string& cale, const char* mod) {
  return std::fopen(cale.c_str(), mod);
}

Poate<void> Redenumeste(const std::string& din, const std::string& in) {
  if (std::rename(din.c_str(), in.c_str()) != 0) {
    return Esec(EroareFisier("rename " + din, in, std::error_code(errno, std::generic_category())));
  }
  return {};
}

std::string DirectorProgrameImplicit() {
  return "/opt";
}

std::string VariabilaMediu(const char* nume) {
  const char* v = std::getenv(nume);
  return v ? v : "";
}

}  // namespace platforma
