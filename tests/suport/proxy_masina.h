// The machine's proxy as a service finds it, set by a test for its own lifetime and put back as it
// was: on Linux the environment that a systemd unit gives the service (http_proxy, https_proxy,
// no_proxy), which libcurl reads; on Windows the machine's WinHTTP setting, as `netsh winhttp set
// proxy` stores it (WinHttpSetDefaultProxyConfiguration, the registry value WinHttpSettings).
#pragma once

#include <string>

namespace suport {

class ProxyulMasinii {
 public:
  // `adresa` "127.0.0.1:<port>"; `ocolite` the hosts reached without it (no_proxy, or the
  // WinHTTP bypass list), none when empty. Throws when it cannot be set.
  explicit ProxyulMasinii(const std::string& adresa, const std::string& ocolite = "");
  ~ProxyulMasinii();
  ProxyulMasinii(const ProxyulMasinii&) = delete;
  ProxyulMasinii& operator=(const ProxyulMasinii&) = delete;

 private:
  std::string vechi_;  // what was there before, to be put back
  bool exista_ = false;
};

}  // namespace suport
