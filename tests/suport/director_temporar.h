// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace suport {

class DirectorTemporar {
 public:
  DirectorTemporar();
  ~DirectorTemporar();
  DirectorTemporar(const DirectorTemporar&) = delete;
  DirectorTemporar& operator=(const DirectorTemporar&) = delete;

  const std::filesystem::path& cale() const { return cale_; }
  // A path inside the folder, as UTF-8 text.
  std::string sub(const std::string& nume) const;

 private:
  std::filesystem::path cale_;
};

// Writes `continut` to `cale` (UTF-8), creating parent folders.
void ScrieFisierTest(const std::string& cale, std::string_view continut);
std::string CitesteFisierTest(const std::string& cale);

}  // namespace suport
