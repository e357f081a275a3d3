// A new owner-only file on POSIX: mkostemp for the side file, link() so nothing is replaced.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platforma/fisier_atomic.h"

namespace platforma {

namespace {

std::error_code Errno() {
  return std::error_code(errno, std::generic_category());
}

// A descriptor closed on every way out that has not closed it already.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

Poate<void> ScrieTot(int fd, std::string_view continut, const std::string& cale) {
  while (!continut.empty()) {
    const ssize_t n = ::write(fd, continut.data(), continut.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Esec(EroareFisier("write", cale, Errno()));
    }
    continut.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Poate<void> ScrieSecretNou(const std::string& cale, std::string_view continut) {
  // mkostemp creates the file with mode 0600 and O_EXCL: no other user ever holds it open.
  std::string temporar = CaleTemporara(cale) + ".XXXXXX";
  Descriptor f{::mkostemp(temporar.data(), O_CLOEXEC)};
  if (f.fd < 0) return Esec(EroareFisier("open", CaleTemporara(cale), Errno()));
  Poate<void> r = [&]() -> Poate<void> {
    if (auto s = ScrieTot(f.fd, continut, temporar); !s) return s;
    if (::fsync(f.fd) != 0) return Esec(EroareFisier("fsync", temporar, Errno()));
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return Esec(EroareFisier("close", temporar, Errno()));
    // A hard link, unlike a rename, fails when the name is taken.
    if (::link(temporar.c_str(), cale.c_str()) != 0) {
      if (errno == EEXIST) return Esec("fișierul " + cale + " există deja");
      return Esec(EroareFisier("link " + temporar, cale, Errno()));
    }
    return {};
  }();
  ::unlink(temporar.c_str());
  if (!r) return r;
  return detaliu::SincronizeazaDirector(DirectorulLui(cale));
}

}  // namespace platforma
