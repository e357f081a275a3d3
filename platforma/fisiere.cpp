// Files and folders.
#include "platforma/fisiere.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <system_error>

namespace platforma {

fs::path CaleDin(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextCale(const fs::path& p) {
  const auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string Alatura(std::string_view a, std::string_view b) {
  return TextCale((CaleDin(a) / CaleDin(b)).lexically_normal());
}

std::string NumeFisier(std::string_view cale) {
  return TextCale(CaleDin(cale).filename());
}
std::string DirectorulLui(std::string_view cale) {
  return TextCale(CaleDin(cale).parent_path());
}

Eroare EroareFisier(std::string_view operatie, std::string_view cale, std::error_code ec) {
  return Eroare::Inveleste(std::string(operatie) + " " + std::string(cale) + ": ",
                           detaliu::EroareCod(ec));
}

Eroare detaliu::EroareCodPortabil(std::error_code ec) {
  Fel fel = Fel::Oarecare;
  if (ec == std::errc::no_such_file_or_directory) fel = Fel::Negasit;
  if (ec == std::errc::permission_denied) fel = Fel::Permisiune;
  return Eroare(ec.message(), fel);
}

Poate<std::string> CitesteFisier(const std::string& cale) {
  auto f = FisierCitire::Deschide(cale);
  if (!f) return Esec(f.error());
  // Read in place into room for the whole file: a package of hundreds of MiB grown by appends
  // was copied again at every doubling, each copy faulting in fresh pages.
  std::error_code ec;
  const std::uintmax_t marime = fs::file_size(CaleDin(cale), ec);
  std::string tot;
  if (!ec) tot.reserve(static_cast<std::size_t>(marime) + 1);  // + 1: room to see the end
  for (;;) {
    const std::size_t inainte = tot.size();
    const std::size_t liber = tot.capacity() - inainte;
    const std::size_t bucata = liber > 0 ? liber : std::max<std::size_t>(inainte, 65536);
    std::optional<Eroare> eroare;
    std::size_t citit = 0;
    tot.resize_and_overwrite(inainte + bucata, [&](char* p, std::size_t) {
      auto n = f->citeste(std::span(p + inainte, bucata));
      if (n) {
        citit = *n;
      } else {
        eroare = n.error();
      }
      return inainte + citit;
    });
    if (eroare) return Esec(*eroare);
    if (citit == 0) return tot;
  }
}

Poate<void> ScrieFisier(const std::string& cale, std::string_view continut, fs::perms mod) {
  // Through a C stream so the permission change and the write report their own errors.
  const auto eroare = [&](const char* op) {
    return Esec(EroareFisier(op, cale, std::error_code(errno, std::generic_category())));
  };
  std::FILE* f = detaliu::Deschide(cale, "wb");
  if (f == nullptr) return eroare("open");
  const bool scris = std::fwrite(continut.data(), 1, continut.size(), f) == continut.size();
  const int eroareScriere = errno;
  if (std::fclose(f) != 0 || !scris) {
    if (!scris) errno = eroareScriere;
    return eroare("write");
  }
  std::error_code ec;
  fs::permissions(CaleDin(cale), mod, fs::perm_options::replace, ec);  // best effort
  return {};
}

namespace {

// The missing folders of `p`, each new one with `mod`; folders that exist are left as they are.
Poate<void> CreeazaLipsa(const fs::path& p, fs::perms mod) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return {};
  const fs::path parinte = p.parent_path();
  if (!parinte.empty() && parinte != p) {
    if (auto r = CreeazaLipsa(parinte, mod); !r) return r;
  }
  if (!fs::create_directory(p, ec) && ec) return Esec(EroareFisier("mkdir", TextCale(p), ec));
  fs::permissions(p, mod, fs::perm_options::replace, ec);  // only where honoured
  return {};
}

}  // namespace

Poate<void> CreeazaDirector(const std::string& cale, fs::perms mod) {
  const fs::path p = CaleDin(cale);
  if (auto r = CreeazaLipsa(p, mod); !r) return r;
  // A folder that was already there gets the mode too: one that someone left writable by
  // others would otherwise stay so. Never through a symbolic link: the link's target is not
  // the program's. Only where honoured; the folder checks before anything runs from it tell.
  std::error_code ec;
  fs::permissions(p, mod, fs::perm_options::replace | fs::perm_options::nofollow, ec);
  return {};
}

void StergeFisier(const std::string& cale) {
  std::error_code ec;
  fs::remove(CaleDin(cale), ec);
}

bool Exista(const std::string& cale) {
  std::error_code ec;
  return fs::exists(CaleDin(cale), ec);
}

Poate<FisierCitire> FisierCitire::Deschide(const std::string& cale) {
  std::FILE* f = detaliu::Deschide(cale, "rb");
  if (f == nullptr) {
    return Esec(EroareFisier("open", cale, std::error_code(errno, std::generic_category())));
  }
  return FisierCitire(std::unique_ptr<std::FILE, Inchide>(f), cale);
}

Poate<std::size_t> FisierCitire::citeste(std::span<char> buf) {
  const std::size_t n = std::fread(buf.data(), 1, buf.size(), f_.get());
  if (n == 0 && std::ferror(f_.get())) {
    return Esec(EroareFisier("read", cale_, std::error_code(errno, std::generic_category())));
  }
  return n;
}

}  // namespace platforma
