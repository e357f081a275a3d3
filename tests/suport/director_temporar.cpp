// Temporary folders for tests.
#include "tests/suport/director_temporar.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace suport {

namespace fs = std::filesystem;

DirectorTemporar::DirectorTemporar() {
  static std::atomic<unsigned> contor{0};
  const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
  cale_ = fs::temp_directory_path() /
          ("vidovurodore-test-" + std::to_string(marca) + "-" + std::to_string(contor++));
  fs::create_directories(cale_);
}

DirectorTemporar::~DirectorTemporar() {
  std::error_code ec;
  fs::permissions(cale_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(cale_, ec);
}

std::string DirectorTemporar::sub(const std::string& nume) const {
  auto u8 = (cale_ / fs::path(std::u8string(nume.begin(), nume.end()))).u8string();
  return std::string(u8.begin(), u8.end());
}

static fs::path Cale(const std::string& cale) {
  return fs::path(std::u8string(cale.begin(), cale.end()));
}

void ScrieFisierTest(const std::string& cale, std::string_view continut) {
  const auto p = Cale(cale);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(continut.data(), static_cast<std::streamsize>(continut.size()));
  if (!f) throw std::runtime_error("cannot write " + cale);
}

std::string CitesteFisierTest(const std::string& cale) {
  std::ifstream f(Cale(cale), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace suport
