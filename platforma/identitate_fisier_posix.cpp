// A file's identity from stat.
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platforma/fisiere.h"
#include "platforma/identitate_fisier.h"

namespace platforma {

namespace {

std::int64_t Nanosecunde(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

Poate<IdentitateFisier> IdentitateaFisierului(const std::string& cale) {
  struct stat st {};
  if (::stat(cale.c_str(), &st) != 0) {
    return Esec(EroareFisier("stat", cale, std::error_code(errno, std::generic_category())));
  }
  IdentitateFisier id;
  id.volum = static_cast<std::uint64_t>(st.st_dev);
  id.idJos = static_cast<std::uint64_t>(st.st_ino);
  id.octeti = static_cast<std::int64_t>(st.st_size);
  id.scrisLa = Nanosecunde(st.st_mtim);
  id.schimbatLa = Nanosecunde(st.st_ctim);
  return id;
}

}  // namespace platforma
