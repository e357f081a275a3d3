// Listening sockets that one process alone may hold, as a real server's port is held.
#pragma once

#include <httplib.h>

namespace e2e {

// cpp-httplib's default lets a second process bind a port already listened on
// (SO_REUSEPORT), which would hide a port conflict; this keeps the port exclusive.
void PortExclusiv(httplib::Server& svr);

}  // namespace e2e
