// An environment variable of this process changed for as long as an object lives.
#pragma once

#include <optional>
#include <string>

namespace suport {

// Sets `nume` to `valoare` (nullopt: removes it) as platforma::VariabilaMediu reads it, and puts
// back the earlier value at the end.
class VariabilaTemporara {
 public:
  VariabilaTemporara(std::string nume, const std::optional<std::string>& valoare);
  ~VariabilaTemporara();
  VariabilaTemporara(const VariabilaTemporara&) = delete;
  VariabilaTemporara& operator=(const VariabilaTemporara&) = delete;

 private:
  std::string nume_;
  std::optional<std::string> inainte_;
};

}  // namespace suport
