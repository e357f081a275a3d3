// A real cpp-httplib server on 127.0.0.1 and an ephemeral port, for tests: routes are
// added before it starts, and it records every path it is asked for, in order.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace suport {

class ServerHttp {
 public:
  ServerHttp();
  // Wakes the handlers that wait in `asteapta`, stops the server and joins its thread.
  ~ServerHttp();
  ServerHttp(const ServerHttp&) = delete;
  ServerHttp& operator=(const ServerHttp&) = delete;

  // The routes; add them before `porneste`.
  httplib::Server& rute() { return srv_; }
  // Binds an ephemeral port on 127.0.0.1 and serves on a thread of its own. The socket
  // listens when this returns, so requests may follow at once.
  void porneste();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string adresa() const;
  // The paths asked for so far, routed or not, in the order they came.
  std::vector<std::string> cereri() const;

  // For handlers that stall: waits `cat`, or less once the server is being stopped.
  // False when it returned because of the stop.
  bool asteapta(std::chrono::milliseconds cat) const;

 private:
  httplib::Server srv_;
  std::thread fir_;
  int port_ = 0;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool oprit_ = false;
  std::vector<std::string> cereri_;
};

}  // namespace suport
