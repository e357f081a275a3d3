// Files and folders by UTF-8 path text: whole reads, writes, renames, streamed reads.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platforma/eroare.h"

namespace platforma {

namespace fs = std::filesystem;

// The permission sets that the program gives its folders and files, named by their octal form.
inline constexpr fs::perms kMod755 = fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec;
inline constexpr fs::perms kMod700 = fs::perms::owner_all;
inline constexpr fs::perms kMod644 =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
inline constexpr fs::perms kMod600 = fs::perms::owner_read | fs::perms::owner_write;

fs::path CaleDin(std::string_view utf8);
std::string TextCale(const fs::path& p);
// a joined with b by the platform's separator, redundant separators removed.
std::string Alatura(std::string_view a, std::string_view b);
std::string NumeFisier(std::string_view cale);
std::string DirectorulLui(std::string_view cale);

// The whole content. A missing file gives an error of kind Negasit.
[[nodiscard]] Poate<std::string> CitesteFisier(const std::string& cale);
// Creates or empties `cale` and writes `continut`; permission bits where the file system has them.
[[nodiscard]] Poate<void> ScrieFisier(const std::string& cale, std::string_view continut,
                                      fs::perms mod);
// Moves `din` over `in`, replacing it in one step. On Windows with POSIX semantics where the
// system has them: readers of the old `in` that share delete do not stop it.
[[nodiscard]] Poate<void> Redenumeste(const std::string& din, const std::string& in);
// How long Inlocuieste waits out a reader that holds the target.
inline constexpr std::chrono::milliseconds kRabdareInlocuire{1000};
// Redenumeste for a file that other processes read: a replace refused because the target is
// held (Windows: access denied, a sharing or lock violation) is tried again for
// kRabdareInlocuire before the error is returned. The same as Redenumeste on POSIX.
[[nodiscard]] Poate<void> Inlocuieste(const std::string& din, const std::string& in);
// The folder and its missing parents, each new one with `mod`; an existing `cale` (not a
// symbolic link) is given `mod` as well, its existing parents are left as they are.
[[nodiscard]] Poate<void> CreeazaDirector(const std::string& cale, fs::perms mod);
// Removes a file; errors are of no interest to the callers.
void StergeFisier(const std::string& cale);
bool Exista(const std::string& cale);

// Where programs are installed when "ProgramFiles" says nothing.
std::string DirectorProgrameImplicit();

// An environment variable as UTF-8; empty when unset.
std::string VariabilaMediu(const char* nume);

// A file open for reading, closed on every way out.
class FisierCitire {
 public:
  [[nodiscard]] static Poate<FisierCitire> Deschide(const std::string& cale);
  // Bytes read into `buf`; 0 at the end.
  [[nodiscard]] Poate<std::size_t> citeste(std::span<char> buf);

 private:
  struct Inchide {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  FisierCitire(std::unique_ptr<std::FILE, Inchide> f, std::string cale)
      : f_(std::move(f)), cale_(std::move(cale)) {}
  std::unique_ptr<std::FILE, Inchide> f_;
  std::string cale_;
};

namespace detaliu {
// fopen by UTF-8 path (platform); nullptr with errno set on failure.
std::FILE* Deschide(const std::string& cale, const char* mod);
// Flushes what the system holds of a flushed stream to the disk; false with errno set on failure.
bool SincronizeazaFisier(std::FILE* f);
// Makes the folder's entries (a rename into it) durable where the platform needs it.
[[nodiscard]] Poate<void> SincronizeazaDirector(const std::string& cale);
// The error of a code, with the system's text (platform: Windows' own codes go through
// EroareWindows, whose text is UTF-8 whatever the machine's code page).
Eroare EroareCod(std::error_code ec);
// The same from the standard library's text of the code.
Eroare EroareCodPortabil(std::error_code ec);
}  // namespace detaliu

// An error for a failed operation on a path, in the usual "op path: reason" form.
Eroare EroareFisier(std::string_view operatie, std::string_view cale, std::error_code ec);

}  // namespace platforma
