// The end-to-end harness on POSIX: fork and exec, sockets, /proc, test signatures with OpenSSL.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "platforma/base64.h"
#include "platforma/fisiere.h"
#include "tests/e2e/harness.h"

// Starts child processes by fork and exec, follows them to their end, and gives tests the tools
// around them: loopback ports, a search of /proc by executable folder, a lock file and Ed25519
// signatures. Proces::Porneste prepares arguments, environment and output files before the fork;
// Copil then sets up the child and sends errno back through a pipe if a checked step fails. The
// resulting Proces owns the child: stare_ stays empty until the child is reaped, and once it is
// set the pid is no longer signalled or waited for. Destroying or overwriting a Proces kills a
// child that is still unreaped.
extern char** environ;

namespace e2e {

using platforma::Esec;
using vidovurodore::Fd;
using namespace std::chrono_literals;

namespace {

std::string TextErrno(int e) {
  return std::strerror(e);
}

// An empty path is a success holding a default Fd, so callers can tell "no redirection" from a
// failed open. O_APPEND matters when output and errors name the same file: it is opened twice, and
// each write still lands at the end instead of overwriting the other stream.
Poate<Fd> DeschideIesirea(const std::string& cale) {
  if (cale.empty()) return Fd();
  Fd fd(::open(cale.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Esec("open " + cale + ": " + TextErrno(errno));
  return fd;
}

// The caller's environment with the changes applied, as "NUME=valoare" texts.
std::vector<std::string> Mediu(const std::map<std::string, std::optional<std::string>>& schimbari) {
  // Entries without '=' are dropped, and the later of two duplicate names wins. In the changes,
  // nullopt removes a variable while an empty text keeps it as "NUME=".
  std::map<std::string, std::string> toate;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    const auto egal = v.find('=');
    if (egal != std::string::npos) toate[v.substr(0, egal)] = v.substr(egal + 1);
  }
  for (const auto& [nume, valoare] : schimbari) {
    if (valoare) {
      toate[nume] = *valoare;
    } else {
      toate.erase(nume);
    }
  }
  std::vector<std::string> r;
  for (const auto& [nume, valoare] : toate) r.push_back(nume + "=" + valoare);
  return r;
}

// The pointers lead into the strings of `texte`, which must outlive them and stay unchanged until
// execve. The closing nullptr is how execve finds the end of the list.
std::vector<char*> Pointeri(std::vector<std::string>& texte) {
  std::vector<char*> p;
  for (auto& t : texte) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// In the child between fork and exec: only async-signal-safe calls. A failure
// reports errno through the pipe and ends the child.
[[noreturn]] void Copil(const OptiuniProces& o, int raport, int iesire, int erori, uid_t uid,
                        gid_t gid, char* const* argv, char* const* envp, pid_t parinte) {
  // errno is copied first because write may change it. _exit skips the exit handlers and stdio
  // buffers copied from the parent, which would otherwise run or be flushed twice.
  const auto esec = [raport] {
    const int e = errno;
    (void)!::write(raport, &e, sizeof e);
    ::_exit(127);
  };
  ::setpgid(0, 0);
  // Both the blocked-signal mask and ignored signals survive exec, so a program started from a
  // parent that blocks or ignores SIGTERM could not be stopped with it.
  sigset_t gol;
  sigemptyset(&gol);
  ::sigprocmask(SIG_SETMASK, &gol, nullptr);
  for (const int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
  const int nul = ::open("/dev/null", O_RDONLY);
  if (nul < 0 || ::dup2(nul, 0) < 0) esec();
  // The copies made by dup2 do not carry close-on-exec, so they stay open in the new program while
  // the originals close. A negative descriptor leaves the inherited stream in place.
  if (iesire >= 0 && ::dup2(iesire, 1) < 0) esec();
  if (erori >= 0 && ::dup2(erori, 2) < 0) esec();
  // execve comes after this, so a relative o.exe is looked up from the new directory.
  if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) esec();
  if (o.uid) {
    // setuid must come last: it gives up the root rights that setgroups and setgid need. setgroups
    // replaces the supplementary groups inherited from root.
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) esec();
  }
  // A test that dies abruptly takes its fakes along instead of leaving them on the ports.
  // Set after setuid, which clears it.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parinte) esec();
  ::execve(o.exe.c_str(), argv, envp);
  esec();
  ::_exit(127);
}

}  // namespace

Poate<Proces> Proces::Porneste(const OptiuniProces& o) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (o.uid) {
    if (::geteuid() != 0) return Esec("doar root poate porni un proces ca alt utilizator");
    uid = *o.uid;
    // A uid without a passwd entry uses its own number as group: 1234 runs as 1234:1234.
    gid = uid;
    passwd pw{}, *gasit = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &gasit) == 0 && gasit != nullptr) {
      gid = pw.pw_gid;
    }
  }
  // Opened before the fork, hence with the caller's identity and relative to the caller's
  // directory, even when the child changes both.
  auto iesire = DeschideIesirea(o.iesire);
  if (!iesire) return Esec(iesire.error());
  auto erori = DeschideIesirea(o.erori);
  if (!erori) return Esec(erori.error());
  std::vector<std::string> argvTexte{o.exe};
  argvTexte.insert(argvTexte.end(), o.args.begin(), o.args.end());
  std::vector<std::string> envTexte = Mediu(o.mediu);
  auto argv = Pointeri(argvTexte);
  auto envp = Pointeri(envTexte);

  int capete[2];
  // Close-on-exec makes the pipe report success too: a successful execve closes the child's
  // writing end and the parent reads end of file, while a failure delivers the errno value.
  if (::pipe2(capete, O_CLOEXEC) != 0) return Esec("pipe: " + TextErrno(errno));
  Fd citire(capete[0]), scriere(capete[1]);
  // Taken before the fork so that the child can notice a parent that died before the death signal
  // was set: getppid then returns another pid.
  const pid_t parinte = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return Esec("fork: " + TextErrno(errno));
  if (pid == 0) {
    Copil(o, scriere.get(), iesire->get(), erori->get(), uid, gid, argv.data(), envp.data(),
          parinte);
  }
  // From here the child has an owner, so an early return also kills and reaps it.
  Proces p(pid);
  // While the parent keeps its own writing end open, the read below cannot see end of file.
  scriere.inchide();
  int e = 0;
  ssize_t n;
  while ((n = ::read(citire.get(), &e, sizeof e)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof e)) {
    // The child exits right after reporting, so this normally just reaps it; otherwise the
    // destructor kills it.
    p.asteapta(5s);
    return Esec("pornirea " + o.exe + ": " + TextErrno(e));
  }
  return p;
}

// The source is left with pid -1, so its destructor does not kill the child that has moved.
Proces::Proces(Proces&& alt) noexcept
    : pid_(std::exchange(alt.pid_, -1)), stare_(std::exchange(alt.stare_, std::nullopt)) {}

Proces& Proces::operator=(Proces&& alt) noexcept {
  if (this != &alt) {
    omoara();
    pid_ = std::exchange(alt.pid_, -1);
    stare_ = std::exchange(alt.stare_, std::nullopt);
  }
  return *this;
}

Proces::~Proces() {
  omoara();
}

void Proces::cereOprirea() {
  semnal(SIGTERM);
}

void Proces::semnal(int s) {
  // A reaped pid may already belong to another process, hence the check of stare_.
  if (pid_ > 0 && !stare_) ::kill(pid_, s);
}

// nullopt means still running at the limit, or an object without a child. A limit of zero still
// checks once.
std::optional<int> Proces::asteapta(std::chrono::milliseconds limita) {
  if (pid_ <= 0 || stare_) return stare_;
  const auto pana = std::chrono::steady_clock::now() + limita;
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // A normal exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137, as shells report
      // it.
      stare_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return stare_;
    }
    if (r < 0 && errno != EINTR) {
      stare_ = -1;  // not ours to reap any more
      return stare_;
    }
    if (std::chrono::steady_clock::now() >= pana) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

// Kills the whole group, so that descendants which stayed in it go too, then the child by pid in
// case it does not lead a group of its own.
void Proces::omoara() {
  if (pid_ <= 0 || stare_) return;
  // The group id cannot be taken by anyone else while its leader is not reaped.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int st = 0;
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  stare_ = 128 + SIGKILL;
}

bool AsteaptaPortul(int port, std::chrono::milliseconds limita) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return AsteaptaPanaCand(
      [&] {
        // Each attempt uses a new socket, since one whose connect failed cannot portably be
        // reused.
        Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        return s.get() >= 0 && ::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      },
      limita);
}

// Binding to port 0 lets the kernel choose. The socket closes on return, so the port is free but
// not reserved, and the caller should use it soon. Failure gives -1.
int PortLiber() {
  Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (s.get() < 0 || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    return -1;
  }
  return ntohs(a.sin_port);
}

std::vector<int> ProceseleDin(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Links are resolved because /proc/<pid>/exe shows the resolved path.
  const fs::path radacina = fs::weakly_canonical(platforma::CaleDin(folder), ec);
  std::vector<int> gasite;
  for (const auto& intrare : fs::directory_iterator("/proc", ec)) {
    const std::string nume = intrare.path().filename().string();
    if (nume.find_first_not_of("0123456789") != std::string::npos) continue;
    const fs::path exe = fs::read_symlink(intrare.path() / "exe", ec);
    // Kernel threads, processes that have just ended and those the caller may not inspect have no
    // readable link.
    if (ec) continue;
    // Compared component by component: /t/a contains /t/a/x but not /t/ab/x.
    const auto [r, e] = std::mismatch(radacina.begin(), radacina.end(), exe.begin(), exe.end());
    if (r != radacina.end()) continue;
    const pid_t pid = std::stoi(nume);
    if (pid != ::getpid()) gasite.push_back(pid);
  }
  return gasite;
}

// The result counts the processes found, not those confirmed dead; nothing here waits for them to
// end.
int OmoaraProceseleDin(const std::string& folder) {
  const std::vector<int> gasite = ProceseleDin(folder);
  for (const int pid : gasite) ::kill(pid, SIGKILL);
  return static_cast<int>(gasite.size());
}

// The owner of the /proc entry stands for the owner of the process. A zombie still has an entry
// until it is reaped.
std::optional<unsigned> ProprietarulProcesului(int pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

Poate<ServiciuPornit> ServiciuPornit::Ia(const std::string& dir) {
  if (auto r = platforma::CreeazaDirector(dir, std::filesystem::perms(0755)); !r) {
    return Esec(r.error());
  }
  const std::string cale = platforma::Alatura(dir, "serviciu.lacat");
  const int fd = ::open(cale.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Esec("open " + cale + ": " + TextErrno(errno));
  // The lock belongs to this open file and lasts until it is closed. LOCK_NB makes a second taker
  // fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return Esec("flock " + cale + ": " + TextErrno(e));
  }
  return ServiciuPornit(fd);
}

ServiciuPornit::ServiciuPornit(ServiciuPornit&& alt) noexcept : fd_(std::exchange(alt.fd_, -1)) {}

ServiciuPornit::~ServiciuPornit() {
  if (fd_ >= 0) ::close(fd_);
}

Poate<std::string> SemneazaCuCheiaDeTest(std::string_view octeti, int nr) {
  const std::string cale = CaleaCheii(nr);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(cale.c_str(), "rb"),
                                                       &std::fclose);
  if (!f) return Esec("open " + cale + ": " + TextErrno(errno));
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cheie(
      PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  if (!cheie) return Esec(cale + ": nu e o cheie privata PEM");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char semnatura[64];
  std::size_t n = sizeof semnatura;
  // No digest is named because Ed25519 does its own hashing, and it needs the one-shot
  // EVP_DigestSign. `n` goes in as the capacity and comes out as the length; a key whose signature
  // is not exactly 64 bytes ends in the error.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, cheie.get()) != 1 ||
      EVP_DigestSign(ctx.get(), semnatura, &n,
                     reinterpret_cast<const unsigned char*>(octeti.data()), octeti.size()) != 1 ||
      n != sizeof semnatura) {
    return Esec(cale + ": semnarea Ed25519 a esuat");
  }
  return platforma::CodeazaBase64(std::string_view(reinterpret_cast<char*>(semnatura), n));
}

}  // namespace e2e
