// The process-wide log as a test sees it: each line without its date, time and line break.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/jurnal.h"

namespace suport {

class JurnalPrins : public platforma::IesireJurnal {
 public:
  void scrie(std::string_view linie) override {
    std::lock_guard l(mu_);
    std::string_view mesaj = linie.substr(kPrefix);
    if (mesaj.ends_with('\n')) mesaj.remove_suffix(1);
    linii.emplace_back(mesaj);
  }
  // Written by the logger's callers; read it once they are done.
  std::vector<std::string> linii;

 private:
  static constexpr std::size_t kPrefix = sizeof "yyyy/mm/dd hh:mm:ss " - 1;
  std::mutex mu_;
};

}  // namespace suport
