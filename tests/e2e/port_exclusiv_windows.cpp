// Exclusive listening ports on Windows: SO_EXCLUSIVEADDRUSE, which SO_REUSEADDR would defeat.
#include "tests/e2e/port_exclusiv.h"

namespace e2e {

void PortExclusiv(httplib::Server& svr) {
  svr.set_socket_options([](socket_t s) {
    BOOL da = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&da), sizeof da);
  });
}

}  // namespace e2e
