// Events to syslog on POSIX.
#include "cmd/vidovurodore/mediu/evenimente_posix.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd/vidovurodore/mediu/evenimente.h"
#include "platforma/jurnal.h"

namespace vidovurodore {

namespace {

// Severity under the daemon facility (3): error 3, warning 4, informational 6.
int Prioritate(actualizare::TipEveniment t) {
  switch (t) {
    case actualizare::TipEveniment::Eroare:
      return 3 * 8 + 3;
    case actualizare::TipEveniment::Avertisment:
      return 3 * 8 + 4;
    case actualizare::TipEveniment::Informatie:
      break;
  }
  return 3 * 8 + 6;
}

}  // namespace

jurnalSyslog::jurnalSyslog(std::string rol, std::string cale)
    : rol_(std::move(rol)),
      cale_(std::move(cale)),
      fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}

void jurnalSyslog::Scrie(const actualizare::Eveniment& e) {
  const std::string mesaj = "<" + std::to_string(Prioritate(e.Tip)) + ">" + kSursaEvenimente + "[" +
                            std::to_string(::getpid()) + "]: eveniment " + std::to_string(e.Id) +
                            ": " + e.Text;
  sockaddr_un adresa{};
  adresa.sun_family = AF_UNIX;
  int eroare = 0;
  if (!fd_.valid()) {
    eroare = EBADF;
  } else if (cale_.size() >= sizeof adresa.sun_path) {
    eroare = ENAMETOOLONG;
  } else {
    std::memcpy(adresa.sun_path, cale_.c_str(), cale_.size() + 1);
    if (::sendto(fd_.get(), mesaj.data(), mesaj.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&adresa), sizeof adresa) < 0) {
      eroare = errno;
    }
  }
  if (eroare != 0 && !raportat_) {
    raportat_ = true;
    platforma::Jurnal(rol_ + " evenimentele nu se pot trimite la " + cale_ + ": " +
                      std::strerror(eroare));
  }
}

std::unique_ptr<actualizare::JurnalEvenimente> jurnalEvenimenteOS(const std::string& rol) {
  return std::make_unique<jurnalSyslog>(rol);
}

}  // namespace vidovurodore
