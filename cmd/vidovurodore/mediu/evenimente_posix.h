// Events as syslog datagrams on a local socket.
#pragma once

#include <string>

#include "actualizare/evenimente.h"
#include "cmd/vidovurodore/os/fd_posix.h"

namespace vidovurodore {

// Sends each event as one datagram "<PRI>TAG[PID]: eveniment ID: text" (facility daemon) to the
// unix socket `cale` (the system's is /dev/log), without waiting: a full or absent log loses the
// event, never the cycle's time.
class jurnalSyslog final : public actualizare::JurnalEvenimente {
 public:
  jurnalSyslog(std::string rol, std::string cale = "/dev/log");
  void Scrie(const actualizare::Eveniment& e) override;

 private:
  std::string rol_;
  std::string cale_;
  Fd fd_;
  bool raportat_ = false;
};

}  // namespace vidovurodore
