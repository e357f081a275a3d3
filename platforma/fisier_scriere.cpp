// A file being written.
#include "platforma/fisier_scriere.h"

#include <cerrno>
#include <system_error>

namespace platforma {

namespace {

std::error_code Errno() {
  return std::error_code(errno, std::generic_category());
}

}  // namespace

Poate<FisierScriere> FisierScriere::Creeaza(const std::string& cale, fs::perms mod,
                                            std::size_t tampon) {
  return Deschide(cale, "wb", mod, tampon);
}

Poate<FisierScriere> FisierScriere::Adauga(const std::string& cale, fs::perms mod,
                                           std::size_t tampon) {
  return Deschide(cale, "ab", mod, tampon);
}

Poate<FisierScriere> FisierScriere::Deschide(const std::string& cale, const char* fel,
                                             fs::perms mod, std::size_t tampon) {
  std::FILE* f = detaliu::Deschide(cale, fel);
  if (f == nullptr) return Esec(EroareFisier("open", cale, Errno()));
  std::unique_ptr<std::FILE, Inchide> fisier(f);
  std::unique_ptr<char[]> bloc;
  if (tampon > 0) {
    // Set before the first write, as setvbuf must be; a failure only keeps the library's own.
    bloc = std::make_unique_for_overwrite<char[]>(tampon);
    if (std::setvbuf(f, bloc.get(), _IOFBF, tampon) != 0) bloc.reset();
  }
  std::error_code ec;
  fs::permissions(CaleDin(cale), mod, fs::perm_options::replace, ec);  // only where honoured
  return FisierScriere(std::move(bloc), std::move(fisier), cale);
}

Poate<void> FisierScriere::scrie(std::string_view bucata) {
  if (!f_) return Esec("write " + cale_ + ": fișierul e deja închis");
  if (std::fwrite(bucata.data(), 1, bucata.size(), f_.get()) != bucata.size()) {
    return Esec(EroareFisier("write", cale_, Errno()));
  }
  return {};
}

Poate<void> FisierScriere::inchide() {
  return inchideCu(false);
}

Poate<void> FisierScriere::inchideSincron() {
  return inchideCu(true);
}

Poate<void> FisierScriere::inchideCu(bool sincron) {
  if (!f_) return Esec("close " + cale_ + ": fișierul e deja închis");
  std::FILE* f = f_.release();
  const bool golit = std::fflush(f) == 0 && (!sincron || detaliu::SincronizeazaFisier(f));
  const std::error_code ecGolire = Errno();
  if (std::fclose(f) != 0 || !golit) {
    return Esec(EroareFisier("close", cale_, golit ? Errno() : ecGolire));
  }
  return {};
}

}  // namespace platforma
