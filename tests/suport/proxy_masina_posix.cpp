// The service's proxy from its environment.
#include <cstdlib>

#include "tests/suport/proxy_masina.h"

namespace suport {

namespace {

constexpr const char* kVariabile[] = {"http_proxy", "https_proxy", "no_proxy"};

}  // namespace

ProxyulMasinii::ProxyulMasinii(const std::string& adresa, const std::string& ocolite) {
  // The values as they were, NUL-separated, each "1value" or "0" when unset.
  for (const char* v : kVariabile) {
    const char* a = std::getenv(v);
    vechi_ += a ? "1" + std::string(a) : "0";
    vechi_.push_back('\0');
  }
  setenv("http_proxy", ("http://" + adresa).c_str(), 1);
  setenv("https_proxy", ("http://" + adresa).c_str(), 1);
  if (ocolite.empty()) {
    unsetenv("no_proxy");
  } else {
    setenv("no_proxy", ocolite.c_str(), 1);
  }
}

ProxyulMasinii::~ProxyulMasinii() {
  std::size_t i = 0;
  for (const char* v : kVariabile) {
    const std::size_t j = vechi_.find('\0', i);
    const std::string valoare = vechi_.substr(i, j - i);
    if (valoare[0] == '1') {
      setenv(v, valoare.c_str() + 1, 1);
    } else {
      unsetenv(v);
    }
    i = j + 1;
  }
}

}  // namespace suport
