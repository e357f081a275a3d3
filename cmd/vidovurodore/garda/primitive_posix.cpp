// The guard's primitives on POSIX: /proc, signals, pidfds, and programs started as a uid's user.
#include "cmd/vidovurodore/garda/primitive_posix.h"

#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "cmd/vidovurodore/os/copil_posix.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"

namespace vidovurodore {
namespace {

using actualizare::procesAgent;
using platforma::Eroare;
using platforma::Esec;
using platforma::Fel;

constexpr char kCaleUtilizator[] = "/usr/local/bin:/usr/bin:/bin";
constexpr char kCaleRoot[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
constexpr char kCaleVersiune[] = "/usr/bin:/bin";

Eroare eroareSistem(const std::string& ce, int e) {
  const Fel fel = e == ENOENT || e == ESRCH   ? Fel::Negasit
                  : e == EACCES || e == EPERM ? Fel::Permisiune
                                              : Fel::Oarecare;
  return Eroare(ce + ": " + std::strerror(e), fel);
}

// The handle of an agent process: a pidfd, which names that process even after its pid is reused.
class ManerPidfd final : public actualizare::ManerProces {
 public:
  explicit ManerPidfd(posix::Fd fd) : fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }

 private:
  posix::Fd fd_;
};

const ManerPidfd* manerul(const procesAgent& p) {
  return dynamic_cast<const ManerPidfd*>(p.h.get());
}

std::string baza(std::string_view cale) {
  const auto i = cale.rfind('/');
  return std::string(i == std::string_view::npos ? cale : cale.substr(i + 1));
}

// The executable's file name: the target of exe (the one the kernel ran, which the process cannot
// change), else the first word of its command line; empty when neither can be read.
std::string numeleExecutabilului(const std::string& dirProces) {
  char tinta[4096];
  const ssize_t n = readlink((dirProces + "/exe").c_str(), tinta, sizeof tinta);
  if (n > 0) {
    std::string_view t(tinta, static_cast<std::size_t>(n));
    // A program whose file was replaced while it ran (an upgrade) is still that program.
    constexpr std::string_view sters = " (deleted)";
    if (t.ends_with(sters)) t.remove_suffix(sters.size());
    return baza(t);
  }
  std::ifstream cmd(dirProces + "/cmdline", std::ios::binary);
  std::string argv0;
  if (!cmd || !std::getline(cmd, argv0, '\0')) return "";
  return baza(argv0);
}

// The real uid from the status file.
std::optional<uid_t> proprietarul(const std::string& dirProces) {
  std::ifstream status(dirProces + "/status");
  std::string linie;
  while (std::getline(status, linie)) {
    if (!linie.starts_with("Uid:")) continue;
    std::string_view rest = platforma::Curata(std::string_view(linie).substr(4));
    uid_t uid = 0;
    const auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), uid);
    if (ec != std::errc()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

// The user of `uid` from the password database, as a child needs it: rights and environment.
struct Utilizator {
  posix::Identitate identitate;
  std::vector<std::string> mediu;
};

Poate<Utilizator> utilizatorul(uid_t uid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* gasit = nullptr;
  int e;
  while ((e = getpwuid_r(uid, &pw, buf.data(), buf.size(), &gasit)) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (gasit == nullptr) {
    if (e != 0) return Esec(eroareSistem("getpwuid_r", e));
    return Esec("niciun utilizator nu are uid-ul " + std::to_string(uid), Fel::Negasit);
  }
  Utilizator u;
  u.identitate.uid = uid;
  u.identitate.gid = pw.pw_gid;
  // The groups initgroups would set, found here because the child may not read files.
  int n = 32;
  std::vector<gid_t> grupuri(static_cast<std::size_t>(n));
  while (getgrouplist(pw.pw_name, pw.pw_gid, grupuri.data(), &n) < 0) {
    grupuri.resize(static_cast<std::size_t>(n) + 32);
    n = static_cast<int>(grupuri.size());
  }
  grupuri.resize(static_cast<std::size_t>(n));
  u.identitate.grupuri = std::move(grupuri);
  const std::string shell = pw.pw_shell && *pw.pw_shell ? pw.pw_shell : "/bin/sh";
  u.mediu = {std::string("HOME=") + pw.pw_dir, std::string("USER=") + pw.pw_name,
             std::string("LOGNAME=") + pw.pw_name, "SHELL=" + shell,
             std::string("PATH=") + (uid == 0 ? kCaleRoot : kCaleUtilizator)};
  // A machine-wide variable that Windows puts into every user's environment block: without it
  // the user's progress window would look for the state file in another data folder.
  if (const char* pf = std::getenv("ProgramFiles"); pf != nullptr && *pf != '\0') {
    u.mediu.push_back(std::string("ProgramFiles=") + pf);
  }
  return u;
}

// The rights of the user nobody, with the groups initgroups would give it.
Poate<posix::Identitate> nimeni() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* gasit = nullptr;
  int e;
  while ((e = getpwnam_r("nobody", &pw, buf.data(), buf.size(), &gasit)) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (gasit == nullptr) {
    if (e != 0) return Esec(eroareSistem("getpwnam_r nobody", e));
    return Esec("utilizatorul nobody nu există", Fel::Negasit);
  }
  auto u = utilizatorul(pw.pw_uid);
  if (!u) return Esec(u.error());
  return std::move(u->identitate);
}

// A machine without nobody gets the agent's program run as root, as before: said once per
// process.
void nimeniLipseste(const Eroare& e) {
  static std::once_flag spus;
  std::call_once(
      spus, [&] { platforma::Jurnal("[garda] versiunea agentului se cere ca root: " + e.text()); });
}

}  // namespace

Poate<std::vector<ProcesGasit>> agentiiDinProc() {
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return Esec(eroareSistem("opendir /proc", errno));
  std::vector<ProcesGasit> gasite;
  for (;;) {
    errno = 0;
    const dirent* intrare = readdir(proc.get());
    if (intrare == nullptr) {
      if (errno != 0) return Esec(eroareSistem("readdir /proc", errno));
      return gasite;
    }
    pid_t pid = 0;
    const std::string_view nume = intrare->d_name;
    const auto [p, ec] = std::from_chars(nume.data(), nume.data() + nume.size(), pid);
    if (ec != std::errc() || p != nume.data() + nume.size()) continue;
    const std::string dir = "/proc/" + std::string(nume);
    if (!eNumeleAgentului(numeleExecutabilului(dir))) continue;
    const std::optional<uid_t> uid = proprietarul(dir);
    if (!uid) continue;  // ended meanwhile
    gasite.push_back({pid, *uid});
  }
}

primitivePosix::primitivePosix(OptiuniPrimitive o, std::function<bool(pid_t)> vizibil)
    : primitiveComune(std::move(o)), vizibil_(std::move(vizibil)) {}

bool primitivePosix::VidovurodoreulRuleaza() {
  return serviciulRuleaza(optiuni().dir);
}

Poate<std::vector<procesAgent>> primitivePosix::ProceseleAgentului() {
  auto gasite = agentiiDinProc();
  if (!gasite) return Esec(gasite.error());
  std::vector<procesAgent> procese;
  for (const auto& g : *gasite) {
    if (vizibil_ && !vizibil_(g.pid)) continue;
    const int fd = posix::pidfdDeschide(g.pid);
    if (fd < 0) {
      if (errno == ESRCH) continue;  // ended meanwhile
      return Esec(Eroare::Inveleste("procesul " + std::to_string(g.pid) + " nu se poate deschide: ",
                                    eroareSistem("pidfd_open", errno)));
    }
    procese.push_back({.PID = g.pid,
                       .Unde = g.uid == 0 ? "" : std::to_string(g.uid),
                       .h = std::make_shared<ManerPidfd>(posix::Fd(fd))});
  }
  return procese;
}

bool primitivePosix::Traieste(const procesAgent& p) {
  const ManerPidfd* m = manerul(p);
  if (m == nullptr) return false;
  // A pidfd becomes readable when its process ends.
  pollfd f{m->fd(), POLLIN, 0};
  int n;
  while ((n = poll(&f, 1, 0)) < 0 && errno == EINTR) {
  }
  return n == 0;
}

Poate<void> primitivePosix::Omoara(const procesAgent& p) {
  const ManerPidfd* m = manerul(p);
  if (m == nullptr) return Esec("procesul " + std::to_string(p.PID) + " nu are un mâner deschis");
  if (posix::pidfdSemnal(m->fd(), SIGKILL) != 0) {
    return Esec(eroareSistem("kill " + std::to_string(p.PID), errno));
  }
  return {};
}

Poate<void> semnaleazaEvenimentulPosix(const std::string& nume,
                                       const std::function<bool(pid_t)>& vizibil) {
  const std::string prefix = std::string(actualizare::kEvenimentOprireGlobal) + "-";
  std::optional<uid_t> sesiune;
  if (nume.starts_with(prefix)) {
    const auto n = numarulSesiunii(nume.substr(prefix.size()));
    if (!n) return Esec(n.error());
    sesiune = *n;
  } else if (nume != actualizare::kEvenimentOprireGlobal) {
    return Esec("nu există un astfel de eveniment", Fel::Negasit);
  }
  auto gasite = agentiiDinProc();
  if (!gasite) return Esec(gasite.error());
  int trimise = 0;
  int ultimaEroare = 0;
  for (const auto& g : *gasite) {
    if ((vizibil && !vizibil(g.pid)) || (sesiune && g.uid != *sesiune)) continue;
    if (kill(g.pid, SIGTERM) == 0) {
      ++trimise;
    } else {
      ultimaEroare = errno;
    }
  }
  if (trimise > 0) return {};
  if (ultimaEroare != 0) return Esec(eroareSistem("kill", ultimaEroare));
  // Like an event that no agent has created.
  return Esec("niciun proces al agentului nu îl așteaptă", Fel::Negasit);
}

std::unique_ptr<actualizare::primitive> primitiveOS(OptiuniPrimitive o) {
  return std::make_unique<primitivePosix>(std::move(o));
}

Poate<std::int64_t> ruleazaNSIS(const std::string& cale, Durata limita) {
  // Packages are stored 0600, and Windows runs a file without any mode bit; here its owner (the
  // guard) needs the execute bit. A failure shows as the start's own error.
  struct stat st {};
  if (stat(cale.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) == 0) {
    chmod(cale.c_str(), (st.st_mode & 07777) | S_IXUSR);
  }
  posix::Lansare l;
  l.exe = cale;
  l.argumente = {"/S", "/ACTUALIZARE"};
  const auto t = posix::RuleazaCuLimita(std::move(l), limita);
  if (!t) return Esec(t.error());
  if (t->expirat) {
    return Esec("instalatorul nu s-a terminat în " + platforma::TextDurata(limita),
                Fel::TimpExpirat);
  }
  return t->cod;
}

Poate<void> pornesteCaOmul(const std::string& unde, const std::string& exe,
                           const std::vector<std::string>& args, const std::string& dir) {
  const Poate<std::uint32_t> uid = numarulSesiunii(unde);
  if (!uid) return Esec(uid.error());
  Poate<Utilizator> u = utilizatorul(*uid);
  if (!u) {
    return Esec(
        Eroare::Inveleste("sesiunea " + unde + " nu mai are un utilizator conectat: ", u.error()));
  }
  return posix::PornesteDetasat({.exe = exe,
                                 .argumente = args,
                                 .mediu = std::move(u->mediu),
                                 .director = dir,
                                 .ca = std::move(u->identitate),
                                 .sesiuneNoua = true,
                                 .iesire = -1});
}

std::string versiuneaBinaruluiOS(const std::string& exe, Durata limita) {
  // The agent's program is not this program: as root it runs as nobody, in the agent's own
  // folder, with an environment of its own (no loader variables of this process's, the system's
  // folders alone on PATH).
  posix::Lansare l;
  l.exe = exe;
  l.argumente = {"--versiune"};
  l.mediu = std::vector<std::string>{std::string("PATH=") + kCaleVersiune};
  l.director = platforma::DirectorulLui(exe);
  if (geteuid() == 0) {
    auto nobody = nimeni();
    if (!nobody) {
      nimeniLipseste(nobody.error());
    } else {
      l.ca = std::move(*nobody);
    }
  }
  std::string iesire;
  const auto t = posix::RuleazaCuLimita(std::move(l), limita, &iesire);
  if (!t || t->expirat || t->cod != 0) return "";
  return primaLinie(iesire);
}

}  // namespace vidovurodore
