// Child processes on POSIX: exec from prepared arguments, exec failures reported through a pipe.
#include "cmd/vidovurodore/os/copil_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platforma/text.h"

extern char** environ;

namespace vidovurodore::posix {
namespace {

using platforma::Esec;
using platforma::Fel;

std::string textErrno(int e) {
  return std::strerror(e);
}

Fel felErrno(int e) {
  if (e == ENOENT) return Fel::Negasit;
  if (e == EACCES || e == EPERM) return Fel::Permisiune;
  return Fel::Oarecare;
}

platforma::Eroare eroareSistem(const std::string& ce, int e) {
  return platforma::Eroare(ce + ": " + textErrno(e), felErrno(e));
}

// exec takes C strings: a NUL inside a text would cut it short without a word.
Poate<void> faraNul(const Lansare& l) {
  std::vector<const std::string*> texte = {&l.exe, &l.director};
  for (const auto& a : l.argumente) texte.push_back(&a);
  if (l.mediu) {
    for (const auto& v : *l.mediu) texte.push_back(&v);
  }
  for (const std::string* t : texte) {
    if (t->find('\0') != std::string::npos) {
      return Esec("textul " + platforma::Citat(*t) + " conține caracterul NUL");
    }
  }
  return {};
}

// Everything exec needs, built before fork: the child only makes async-signal-safe calls.
struct Pregatire {
  explicit Pregatire(const Lansare& l) {
    texte.push_back(l.exe);
    texte.insert(texte.end(), l.argumente.begin(), l.argumente.end());
    for (auto& t : texte) argv.push_back(t.data());
    argv.push_back(nullptr);
    if (l.mediu) {
      variabile = *l.mediu;
      for (auto& v : variabile) envp.push_back(v.data());
      envp.push_back(nullptr);
    }
  }
  std::vector<std::string> texte;
  std::vector<char*> argv;
  std::vector<std::string> variabile;
  std::vector<char*> envp;
};

// What the child writes to the report pipe when it cannot exec.
enum class Etapa : int { Nul = 1, Setgroups, Setgid, Setuid, Chdir, Exec };
struct Raport {
  Etapa etapa;
  int eroare;
};

[[noreturn]] void esueaza(int raport, Etapa etapa) {
  const Raport r{etapa, errno};
  (void)!write(raport, &r, sizeof r);
  _exit(127);
}

// In the child: a clean signal state, the null device for what is not redirected, no inherited
// descriptors across exec, the user's rights, the working folder, then exec.
[[noreturn]] void executa(const Lansare& l, Pregatire& p, int raport, bool sesiune) {
  sigset_t gol;
  sigemptyset(&gol);
  sigprocmask(SIG_SETMASK, &gol, nullptr);
  struct sigaction implicit {};
  implicit.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &implicit, nullptr);
  if (sesiune) setsid();

  const int nul = open("/dev/null", O_RDWR);
  if (nul < 0) esueaza(raport, Etapa::Nul);
  dup2(nul, 0);
  dup2(l.iesire >= 0 ? l.iesire : nul, 1);
  dup2(nul, 2);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

  if (l.ca && geteuid() == 0) {
    if (setgroups(l.ca->grupuri.size(), l.ca->grupuri.data()) != 0) {
      esueaza(raport, Etapa::Setgroups);
    }
    if (setgid(l.ca->gid) != 0) esueaza(raport, Etapa::Setgid);
    if (setuid(l.ca->uid) != 0) esueaza(raport, Etapa::Setuid);
  }
  if (!l.director.empty() && chdir(l.director.c_str()) != 0) esueaza(raport, Etapa::Chdir);
  execve(l.exe.c_str(), p.argv.data(), l.mediu ? p.envp.data() : environ);
  esueaza(raport, Etapa::Exec);
}

// No error when the child reached exec (the pipe closed without a report).
Poate<void> citesteRaportul(const Fd& citire, const Lansare& l) {
  Raport r{};
  ssize_t n;
  do {
    n = read(citire.get(), &r, sizeof r);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof r)) return {};
  std::string ce;
  switch (r.etapa) {
    case Etapa::Nul:
      ce = "open /dev/null";
      break;
    case Etapa::Setgroups:
      ce = "setgroups";
      break;
    case Etapa::Setgid:
      ce = "setgid " + std::to_string(l.ca ? l.ca->gid : 0);
      break;
    case Etapa::Setuid:
      ce = "setuid " + std::to_string(l.ca ? l.ca->uid : 0);
      break;
    case Etapa::Chdir:
      ce = "chdir " + l.director;
      break;
    case Etapa::Exec:
      ce = "exec " + l.exe;
      break;
  }
  return Esec(eroareSistem(ce, r.eroare));
}

int asteaptaPid(pid_t pid) {
  int stare = 0;
  while (waitpid(pid, &stare, 0) < 0 && errno == EINTR) {
  }
  return stare;
}

Poate<std::pair<Fd, Fd>> conducta() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return Esec(eroareSistem("pipe", errno));
  return std::pair<Fd, Fd>(Fd(p[0]), Fd(p[1]));
}

// Appends what can be read now; false at the end of the stream or on an error.
bool citesteDisponibil(const Fd& fd, std::string& iesire, std::size_t plafon) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    iesire.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n),
                                             plafon - std::min(plafon, iesire.size())));
    return true;
  }
}

}  // namespace

Poate<Copil> Copil::Porneste(const Lansare& l) {
  if (auto r = faraNul(l); !r) return Esec(r.error());
  Pregatire p(l);
  auto tub = conducta();
  if (!tub) return Esec(tub.error());
  auto& [citire, scriere] = *tub;
  const pid_t pid = fork();
  if (pid < 0) return Esec(eroareSistem("fork", errno));
  if (pid == 0) executa(l, p, scriere.get(), l.sesiuneNoua);
  scriere.inchide();
  if (auto r = citesteRaportul(citire, l); !r) {
    asteaptaPid(pid);
    return Esec(r.error());
  }
  // Race-free: the child is not reaped yet, so its pid cannot name another process.
  const int pidfd = pidfdDeschide(pid);
  if (pidfd < 0) {
    const int e = errno;
    kill(pid, SIGKILL);
    asteaptaPid(pid);
    return Esec(eroareSistem("pidfd_open", e));
  }
  return Copil(pid, Fd(pidfd));
}

int Copil::culege() {
  const int stare = asteaptaPid(pid_);
  pid_ = -1;
  if (WIFSIGNALED(stare)) return 128 + WTERMSIG(stare);
  return WEXITSTATUS(stare);
}

void Copil::omoara() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  asteaptaPid(pid_);
  pid_ = -1;
}

Poate<Terminare> RuleazaCuLimita(Lansare l, Durata limita, std::string* iesire,
                                 std::size_t plafon) {
  using Ceas = std::chrono::steady_clock;
  Fd citire, scriere;
  if (iesire) {
    auto tub = conducta();
    if (!tub) return Esec(tub.error());
    citire = std::move(tub->first);
    scriere = std::move(tub->second);
    l.iesire = scriere.get();
  }
  auto copil = Copil::Porneste(l);
  if (!copil) return Esec(copil.error());
  scriere.inchide();

  const auto termen = Ceas::now() + limita;
  bool citesc = iesire != nullptr;
  for (;;) {
    const auto ramas = std::chrono::ceil<std::chrono::milliseconds>(termen - Ceas::now());
    if (ramas.count() <= 0) {
      copil->omoara();
      return Terminare{.expirat = true, .cod = -1};
    }
    pollfd f[2] = {{copil->pidfd(), POLLIN, 0}, {citesc ? citire.get() : -1, POLLIN, 0}};
    const int n = poll(f, 2, static_cast<int>(std::min<long long>(ramas.count(), INT_MAX)));
    if (n < 0 && errno == EINTR) continue;
    const int eroare = errno;
    // The limit is looked at first: a program that ends just as it expires still ran too long.
    if (Ceas::now() >= termen) {
      copil->omoara();
      return Terminare{.expirat = true, .cod = -1};
    }
    if (n < 0) return Esec(eroareSistem("poll", eroare));
    if (citesc && f[1].revents != 0) citesc = citesteDisponibil(citire, *iesire, plafon);
    if (f[0].revents != 0) {
      // Ended: keep what is already written, without waiting for programs it left behind.
      if (citesc) {
        fcntl(citire.get(), F_SETFL, fcntl(citire.get(), F_GETFL) | O_NONBLOCK);
        while (citesteDisponibil(citire, *iesire, plafon)) {
          pollfd rest{citire.get(), POLLIN, 0};
          if (poll(&rest, 1, 0) <= 0) break;
        }
      }
      return Terminare{.expirat = false, .cod = copil->culege()};
    }
  }
}

Poate<void> PornesteDetasat(const Lansare& l) {
  if (auto r = faraNul(l); !r) return r;
  Pregatire p(l);
  auto tub = conducta();
  if (!tub) return Esec(tub.error());
  auto& [citire, scriere] = *tub;
  const pid_t intermediar = fork();
  if (intermediar < 0) return Esec(eroareSistem("fork", errno));
  if (intermediar == 0) {
    setsid();
    // The grandchild is no session leader, so it can never take a controlling terminal.
    const pid_t nepot = fork();
    if (nepot != 0) _exit(nepot < 0 ? 1 : 0);
    executa(l, p, scriere.get(), false);
  }
  scriere.inchide();
  const int stare = asteaptaPid(intermediar);
  if (!WIFEXITED(stare) || WEXITSTATUS(stare) != 0) {
    return Esec("fork: procesul intermediar a eșuat");
  }
  return citesteRaportul(citire, l);
}

}  // namespace vidovurodore::posix
