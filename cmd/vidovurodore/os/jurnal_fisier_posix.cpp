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
  // Never through a symbolic link: one put in place of the log would have the service append
  // to (and create) any file it names.
  const int fd = ::open(cale.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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
  const int fd = static_cast<int>(h_);
  std::size_t scris = 0;
  while (scris < p.size()) {
    const ssize_t r = ::write(fd, p.data() + scris, p.size() - scris);
    if (r < 0) {
      if (errno == EINTR) continue;
      const auto eroare = EroareErrno("write", "vidovurodore.log");
      // A full disk may take the start of a line and refuse the rest: that start is cut off
      // again, so the next line does not run on from it. Only while the file still ends with
      // this write, so that another process's line is never touched.
      struct stat st {};
      const off_t capat = ::lseek(fd, 0, SEEK_CUR);
      if (scris > 0 && capat >= static_cast<off_t>(scris) && ::fstat(fd, &st) == 0 &&
          st.st_size == capat) {
        (void)::ftruncate(fd, capat - static_cast<off_t>(scris));
      }
      return platforma::Esec(eroare);
    }
    if (r == 0) break;
    scris += static_cast<std::size_t>(r);
  }
  return scris;
}

}  // namespace vidovurodore
