// Exclusive listening ports on POSIX: SO_REUSEADDR only, for quick restarts after TIME_WAIT.
#include <sys/socket.h>

#include "tests/e2e/port_exclusiv.h"

namespace e2e {

void PortExclusiv(httplib::Server& svr) {
  svr.set_socket_options([](socket_t s) {
    int da = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &da, sizeof da);
  });
}

}  // namespace e2e
