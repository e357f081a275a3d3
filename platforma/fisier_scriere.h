// A file being written, owned until it is closed: downloads and copies stream into it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platforma/eroare.h"
#include "platforma/fisiere.h"

namespace platforma {

class FisierScriere {
 public:
  // Creates `cale` or empties it, with permission bits `mod` where the file system has them.
  [[nodiscard]] static Poate<FisierScriere> Creeaza(const std::string& cale, fs::perms mod);
  // Opens `cale` to write after its last byte, creating it when missing, with permission bits
  // `mod` where the file system has them.
  [[nodiscard]] static Poate<FisierScriere> Adauga(const std::string& cale, fs::perms mod);

  [[nodiscard]] Poate<void> scrie(std::string_view bucata);
  // Flushes and closes; the error of the last buffered write shows here. Destruction
  // closes too, without a word, for the ways out that already carry an error.
  [[nodiscard]] Poate<void> inchide();
  // inchide, with the content flushed to the disk first, so that it survives a power loss.
  [[nodiscard]] Poate<void> inchideSincron();

  const std::string& cale() const { return cale_; }

 private:
  [[nodiscard]] static Poate<FisierScriere> Deschide(const std::string& cale, const char* fel,
                                                     fs::perms mod);
  [[nodiscard]] Poate<void> inchideCu(bool sincron);
  struct Inchide {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  FisierScriere(std::unique_ptr<std::FILE, Inchide> f, std::string cale)
      : f_(std::move(f)), cale_(std::move(cale)) {}
  std::unique_ptr<std::FILE, Inchide> f_;
  std::string cale_;
};

}  // namespace platforma
