// File operations on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platforma/fisiere.h"

namespace platforma {

std::FILE* detaliu::Deschide(const std::string& cale, const char* mod) {
  return std::fopen(cale.c_str(), mod);
}

bool detaliu::SincronizeazaFisier(std::FILE* f) {
  return ::fsync(::fileno(f)) == 0;
}

Poate<void> detaliu::SincronizeazaDirector(const std::string& cale) {
  const int fd = ::open(cale.empty() ? "." : cale.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Esec(EroareFisier("open", cale, std::error_code(errno, std::generic_category())));
  const bool ok = ::fsync(fd) == 0;
  const int eroare = errno;
  ::close(fd);
  if (!ok)
    return Esec(EroareFisier("fsync", cale, std::error_code(eroare, std::generic_category())));
  return {};
}

Poate<void> Redenumeste(const std::string& din, const std::string& in) {
  if (std::rename(din.c_str(), in.c_str()) != 0) {
    return Esec(EroareFisier("rename " + din, in, std::error_code(errno, std::generic_category())));
  }
  return {};
}

// A rename never waits for readers here.
Poate<void> Inlocuieste(const std::string& din, const std::string& in) {
  return Redenumeste(din, in);
}

Eroare detaliu::EroareCod(std::error_code ec) {
  return EroareCodPortabil(ec);
}

std::string DirectorProgrameImplicit() {
  return "/opt";
}

std::string VariabilaMediu(const char* nume) {
  const char* v = std::getenv(nume);
  return v ? v : "";
}

}  // namespace platforma
