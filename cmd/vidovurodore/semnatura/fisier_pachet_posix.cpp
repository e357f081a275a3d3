// A package file read with pread at chosen offsets.
#include "cmd/vidovurodore/semnatura/fisier_pachet_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platforma/fisiere.h"

namespace vidovurodore::authenticode {

using platforma::Eroare;
using platforma::Esec;

namespace {

Eroare EroareFisierul(const char* operatie, const std::string& cale) {
  return platforma::EroareFisier(operatie, cale, std::error_code(errno, std::generic_category()));
}

}  // namespace

Poate<FisierPachet> FisierPachet::Deschide(const std::string& cale) {
  Fd fd(::open(cale.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Esec(EroareFisierul("open", cale));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Esec(EroareFisierul("stat", cale));
  return FisierPachet(std::move(fd), cale, static_cast<std::uint64_t>(st.st_size));
}

Poate<std::string> FisierPachet::citeste(std::uint64_t poz, std::size_t n) const {
  std::string b;
  if (auto r = citesteIn(poz, n, b); !r) return Esec(r.error());
  return b;
}

Poate<void> FisierPachet::parcurge(std::uint64_t de, std::uint64_t pana,
                                   const std::function<Poate<void>(std::string_view)>& ia) const {
  std::string bloc;
  for (std::uint64_t poz = de; poz < pana;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBloc, pana - poz));
    if (auto r = citesteIn(poz, n, bloc); !r) return r;
    if (auto r = ia(bloc); !r) return r;
    poz += n;
  }
  return {};
}

Poate<void> FisierPachet::citesteIn(std::uint64_t poz, std::size_t n, std::string& b) const {
  b.resize(n);
  std::size_t luat = 0;
  while (luat < n) {
    const ssize_t r = ::pread(fd_.get(), b.data() + luat, n - luat, static_cast<off_t>(poz + luat));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Esec(EroareFisierul("read", cale_));
    if (r == 0) return Esec("read " + cale_ + ": fișierul s-a scurtat în timpul citirii");
    luat += static_cast<std::size_t>(r);
  }
  return {};
}

}  // namespace vidovurodore::authenticode
