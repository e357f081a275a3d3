// A file being written, owned until it is closed: downloads and copies stream into it.
#pragma once

#include <cstddef>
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
  // `tampon`: the bytes gathered before each write to the file; 0 leaves the C library's own
  // (a few KiB), right for small files.
  [[nodiscard]] static Poate<FisierScriere> Creeaza(const std::string& cale, fs::perms mod,
                                                    std::size_t tampon = 0);
  // Opens `cale` to write after its last byte, creating it when missing, with permission bits
  // `mod` where the file system has them.
  [[nodiscard]] static Poate<FisierScriere> Adauga(const std::string& cale, fs::perms mod,
                                                   std::size_t tampon = 0);

  [[nodiscard]] Poate<void> scrie(std::string_view bucata);
  // Flushes and closes; the error of the last buffered write shows here. Destruction
  // closes too, without a word, for the ways out that already carry an error.
  [[nodiscard]] Poate<void> inchide();
  // inchide, with the content flushed to the disk first, so that it survives a power loss.
  [[nodiscard]] Poate<void> inchideSincron();

  const std::string& cale() const { return cale_; }

 private:
  [[nodiscard]] static Poate<FisierScriere> Deschide(const std::string& cale, const char* fel,
                                                     fs::perms mod, std::size_t tampon);
  [[nodiscard]] Poate<void> inchideCu(bool sincron);
  struct Inchide {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  FisierScriere(std::unique_ptr<char[]> tampon, std::unique_ptr<std::FILE, Inchide> f,
                std::string cale)
      : tampon_(std::move(tampon)), f_(std::move(f)), cale_(std::move(cale)) {}
  // Before the stream, so that it outlives the stream's last flush.
  std::unique_ptr<char[]> tampon_;
  std::unique_ptr<std::FILE, Inchide> f_;
  std::string cale_;
};

}  // namespace platforma
