// The data folder's modes and the owner and mode checks on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/fd_posix.h"
#include "platforma/fisiere.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;
using platforma::Esec;
using platforma::Poate;

std::error_code Errno() {
  return std::error_code(errno, std::generic_category());
}

std::string Octal(mode_t mod) {
  std::string r;
  for (int i = 9; i >= 0; i -= 3) r += static_cast<char>('0' + ((mod >> i) & 07));
  return r;
}

// The names in the folder open as `fd`, "." and ".." left out; `fd` stays open.
Poate<std::vector<std::string>> Intrari(int fd, const std::string& cale) {
  const int copie = ::dup(fd);
  DIR* d = copie < 0 ? nullptr : ::fdopendir(copie);
  if (d == nullptr) {
    if (copie >= 0) ::close(copie);
    return Esec(platforma::EroareFisier("opendir", cale, Errno()));
  }
  std::vector<std::string> nume;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") nume.push_back(n);
  }
  ::closedir(d);
  return nume;
}

// The mode one thing of the data folder gets; nothing for what is neither file nor folder.
std::optional<mode_t> ModulPentru(const struct stat& st, bool privat) {
  if (S_ISDIR(st.st_mode)) return privat ? 0700 : 0755;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  if (privat) return st.st_mode & 0700;
  return (st.st_mode & S_IXUSR) ? 0755 : 0644;
}

bool DeIncredere(uid_t uid) {
  return uid == 0 || uid == ::geteuid();
}

// `nume` in the folder open as `folder` (AT_FDCWD and a full path for the top), opened without
// following a link and walked by descriptors, so that nothing swapped in meanwhile leads the
// walk out of the data folder. Only what a trusted account owns is changed: another owner's
// file (a hard link to something outside, say) is left alone, and the checks refuse it where
// it matters.
Poate<void> SeteazaModul(int folder, const std::string& nume, const std::string& cale, bool privat,
                         const LocurileDatelor& l) {
  Fd fd{::openat(folder, nume.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (fd.get() < 0) {
    if (errno == ELOOP) return {};  // a link: left alone
    return Esec(platforma::EroareFisier("open", cale, Errno()));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Esec(platforma::EroareFisier("stat", cale, Errno()));
  privat = privat || cale == l.descarcari;
  const auto mod = ModulPentru(st, privat);
  if (mod && DeIncredere(st.st_uid) && (st.st_mode & 07777) != *mod &&
      ::fchmod(fd.get(), *mod) != 0) {
    return Esec(platforma::EroareFisier("chmod", cale, Errno()));
  }
  if (!S_ISDIR(st.st_mode)) return {};
  auto intrari = Intrari(fd.get(), cale);
  if (!intrari) return Esec(intrari.error());
  Poate<void> primul;
  for (const auto& n : *intrari) {
    const std::string copil = platforma::Alatura(cale, n);
    if (auto r = SeteazaModul(fd.get(), n, copil, privat, l); !r && primul) primul = r;
  }
  return primul;
}

// --- Security-critical: who else may change what the service runs. ---

// One step of the path from the root: its owner, and who else may write it. `tinta`: the last
// step, into which nobody else may write at all; a folder above it may be open to everyone's
// writes when its sticky bit keeps them from removing or renaming what is not theirs (/tmp).
Poate<void> VerificaPasul(const std::string& cale, bool tinta, std::string_view fel) {
  struct stat st {};
  if (::lstat(cale.c_str(), &st) != 0) return Esec(platforma::EroareFisier("stat", cale, Errno()));
  const std::string inceput = std::string(fel) + " " + cale;
  if (S_ISLNK(st.st_mode)) {
    return Esec(inceput + " e o legătură simbolică: ce rulează de acolo îl alege ținta ei");
  }
  // Root alone, as the service runs: a user's own files are not trusted even when that user runs
  // the check (diagnostic), and neither is a group other than root's.
  if (st.st_uid != 0) {
    return Esec(inceput + " poate fi schimbat și de alții decât root: proprietarul are uid " +
                std::to_string(st.st_uid) + "; de făcut, ca root: chown root:root \"" + cale +
                "\"");
  }
  const bool grupStrain = (st.st_mode & S_IWGRP) && st.st_gid != 0;
  const bool oricine =
      (st.st_mode & S_IWOTH) && (tinta || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX));
  if (grupStrain || oricine) {
    return Esec(inceput + " poate fi schimbat și de alții decât root: mod " +
                Octal(st.st_mode & 07777) + "; de făcut, ca root: chmod go-w \"" + cale + "\"");
  }
  return {};
}

// Every step from the root to `cale`, the path made absolute without resolving links (a link
// on the way is refused by the step that is one).
Poate<void> VerificaDrumul(const std::string& cale, std::string_view fel) {
  std::error_code ec;
  const fs::path absolut = fs::absolute(platforma::CaleDin(cale), ec).lexically_normal();
  if (ec) return Esec(platforma::EroareFisier("stat", cale, ec));
  fs::path pas;
  std::vector<fs::path> pasi;
  for (const auto& parte : absolut) {
    if (parte.empty()) continue;  // the empty last element of a path ending in "/"
    pas /= parte;
    pasi.push_back(pas);
  }
  for (std::size_t i = 0; i < pasi.size(); ++i) {
    const bool ultimul = i + 1 == pasi.size();
    // The folder of a checked file is written into as much as the file itself.
    const bool tinta = ultimul || (fel == "fișierul" && i + 2 == pasi.size());
    if (auto r = VerificaPasul(platforma::TextCale(pasi[i]), tinta,
                               ultimul ? fel : std::string_view("folderul"));
        !r) {
      return r;
    }
  }
  return {};
}

// --- End of the security-critical stretch. ---

}  // namespace

Poate<void> AplicaDrepturile(const LocurileDatelor& l) {
  if (auto r = platforma::CreeazaDirector(l.dir, platforma::kMod755); !r) return r;
  Poate<void> primul = platforma::CreeazaDirector(l.ferestre, platforma::kMod755);
  if (auto r = SeteazaModul(AT_FDCWD, l.dir, l.dir, false, l); !r && primul) primul = r;
  return primul;
}

Poate<bool> CreeazaFisierPrivat(const std::string& cale) {
  Fd fd{::open(cale.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (fd.get() < 0 && errno != EEXIST) {
    return Esec(platforma::EroareFisier("create", cale, Errno()));
  }
  return fd.get() >= 0;
}

Poate<void> VerificaFolderul(const std::string& folder) {
  return VerificaDrumul(folder, "folderul");
}

Poate<void> VerificaFisierul(const std::string& fisier) {
  return VerificaDrumul(fisier, "fișierul");
}

namespace {

// `nume` in the folder open as `folder`, which lies on the file system `dispozitiv`: by
// descriptors, so that a folder swapped for a link meanwhile is never entered; a folder of
// another file system is mounted there, and a mount point is not entered either.
Poate<void> Sterge(int folder, const std::string& nume, const std::string& cale, dev_t dispozitiv) {
  struct stat st {};
  if (::fstatat(folder, nume.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return Esec(platforma::EroareFisier("stat", cale, Errno()));
  }
  if (!S_ISDIR(st.st_mode)) {
    // A file, or a link of any kind: the name goes, what it points to stays.
    if (::unlinkat(folder, nume.c_str(), 0) != 0) {
      return Esec(platforma::EroareFisier("unlink", cale, Errno()));
    }
    return {};
  }
  if (st.st_dev != dispozitiv) return Esec("folderul " + cale + " e un punct de montare: rămâne");
  Fd fd{::openat(folder, nume.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat deschis {};
  if (fd.get() < 0 || ::fstat(fd.get(), &deschis) != 0 || deschis.st_ino != st.st_ino ||
      deschis.st_dev != st.st_dev) {
    return Esec("folderul " + cale + " s-a schimbat în timp ce era șters: rămâne");
  }
  auto intrari = Intrari(fd.get(), cale);
  if (!intrari) return Esec(intrari.error());
  Poate<void> primul;
  for (const auto& n : *intrari) {
    if (auto r = Sterge(fd.get(), n, cale + "/" + n, st.st_dev); !r && primul) primul = r;
  }
  if (::unlinkat(folder, nume.c_str(), AT_REMOVEDIR) != 0 && primul) {
    primul = Esec(platforma::EroareFisier("rmdir", cale, Errno()));
  }
  return primul;
}

}  // namespace

Poate<void> StergeFaraLegaturi(const std::string& cale) {
  const std::string folder = platforma::DirectorulLui(cale);
  Fd parinte{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  struct stat st {};
  if (parinte.get() < 0 || ::fstat(parinte.get(), &st) != 0) {
    return Esec(platforma::EroareFisier("open", folder, Errno()));
  }
  return Sterge(parinte.get(), platforma::NumeFisier(cale), cale, st.st_dev);
}

}  // namespace vidovurodore
