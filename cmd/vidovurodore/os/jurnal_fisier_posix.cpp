// The log file's append handle on POSIX: a file descriptor opened with O_APPEND.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisiere.h"

namespace vidovurodore {

namespace {
platforma::Eroare EroareErrno(std::string_view op, std::string_view cale) {
  return platforma::EroareFisier(op, cale, std::error_code(errno, std::generic_category()));
}
}  // namespace

platforma::Poate<FisierAdaugare> FisierAdaugare::Deschide(const std::string& cale) {
  const int fd = ::open(cale.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return platforma::Esec(EroareErrno("open", cale));
  return FisierAdaugare(fd);
}

FisierAdaugare::~FisierAdaugare() {
  if (h_ >= 0) ::close(static_cast<int>(h_));
}

FisierAdaugare::FisierAdaugare(FisierAdaugare&& alt) noexcept : h_(alt.h_) {
  alt.h_ = -1;
}

FisierAdaugare& FisierAdaugare::operator=(FisierAdaugare&& alt) noexcept {
  if (this != &alt) {
    if (h_ >= 0) ::close(static_cast<int>(h_));
    h_ = alt.h_;
    alt.h_ = -1;
  }
  return *this;
}

std::int64_t FisierAdaugare::marime() const {
  struct stat st {};
  if (::fstat(static_cast<int>(h_), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

platforma::Poate<std::size_t> FisierAdaugare::adauga(std::string_view p) {
  std::size_t scris = 0;
  while (scris < p.size()) {
    const ssize_t r = ::write(static_cast<int>(h_), p.data() + scris, p.size() - scris);
    if (r < 0) {
      if (errno == EINTR) continue;
      return platforma::Esec(EroareErrno("write", "vidovurodore.log"));
    }
    if (r == 0) break;
    scris += static_cast<std::size_t>(r);
  }
  return scris;
}

}  // namespace vidovurodore
