// Loopback test server.
#include "tests/suport/server_http.h"

#include <stdexcept>

namespace suport {

ServerHttp::ServerHttp() {
  // One request per connection: a client that keeps its connection (WinHTTP under Wine
  // does) would otherwise hold a server thread, and the stop, for the keep-alive time.
  srv_.set_keep_alive_max_count(1);
  srv_.set_pre_routing_handler([this](const httplib::Request& cerere, httplib::Response&) {
    std::lock_guard l(mu_);
    cereri_.push_back(cerere.path);
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

ServerHttp::~ServerHttp() {
  {
    std::lock_guard l(mu_);
    oprit_ = true;
  }
  cv_.notify_all();
  srv_.stop();
  if (fir_.joinable()) fir_.join();
}

void ServerHttp::porneste() {
  port_ = srv_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server could not bind 127.0.0.1");
  fir_ = std::thread([this] { srv_.listen_after_bind(); });
  // httplib's stop() does nothing before the accept loop runs, so a test that ended at
  // once would wait for ever in the destructor.
  while (!srv_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string ServerHttp::adresa() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ServerHttp::cereri() const {
  std::lock_guard l(mu_);
  return cereri_;
}

bool ServerHttp::asteapta(std::chrono::milliseconds cat) const {
  std::unique_lock l(mu_);
  return !cv_.wait_for(l, cat, [this] { return oprit_; });
}

}  // namespace suport
