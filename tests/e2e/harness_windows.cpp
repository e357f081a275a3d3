// The end-to-end harness on Windows (under Wine): CreateProcessW with an explicit handle list and
// a job that takes the fakes along when the test dies, Winsock, the process snapshot, the service
// control manager, test signatures with libsodium, installers as real signed programs.
#include <winsock2.h>
// After winsock2.h:
#include <windows.h>
#include <ws2tcpip.h>
// After windows.h:
#include <sodium.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "cmd/vidovurodore/os/copil_windows.h"
#include "cmd/vidovurodore/os/instantaneu_windows.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/base64.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/harness_windows.h"
#include "tests/e2e/instalator_fals.h"

namespace e2e {

using platforma::Esec;
using vidovurodore::Maner;
using vidovurodore::ManerServiciu;
using namespace std::chrono_literals;

namespace {

HANDLE ManerDin(void* h) {
  return static_cast<HANDLE>(h);
}

// Call it straight after the failing function, before another API call replaces the thread's last
// error.
std::string EroareWin(const std::string& ce) {
  return ce + ": " + platforma::EroareWindows(GetLastError()).text();
}

// Every process the harness starts belongs to this job, which ends them when the test process
// ends however it ends, as the parent-death signal does on Linux. Children may break away: the
// detached start of the guard asks to.
HANDLE Slujba() {
  // Created once, on first use, and deliberately left open: the system closes the handle when the
  // test process ends, and that close triggers the kill. The handle is not inheritable, so a child
  // cannot keep the job alive.
  static const HANDLE slujba = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (j != nullptr)
      SetInformationJobObject(j, JobObjectExtendedLimitInformation, &info, sizeof info);
    return j;
  }();
  return slujba;
}

// The static initialiser runs WSAStartup once per process, whichever socket function comes first.
// A failure is not reported here; it shows up as INVALID_SOCKET in the callers.
void Winsock() {
  static const bool gata = [] {
    WSADATA w{};
    return WSAStartup(MAKEWORD(2, 2), &w) == 0;
  }();
  (void)gata;
}

// The caller's environment with the changes applied, as a UTF-16 block. Names are compared
// without regard to case, as Windows does.
std::wstring Mediu(const std::map<std::string, std::optional<std::string>>& schimbari) {
  // "Path" and "PATH" are one key, so a change to "PATH" replaces the value of an existing "Path",
  // and the entry keeps its first spelling.
  struct FaraMajuscule {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
      return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
  };
  std::map<std::wstring, std::wstring, FaraMajuscule> toate;
  if (wchar_t* bloc = GetEnvironmentStringsW()) {
    // The block is a run of zero-terminated texts closed by an empty one, so each step skips a
    // text and its terminator.
    for (const wchar_t* p = bloc; *p != L'\0'; p += wcslen(p) + 1) {
      const std::wstring v = p;
      // "=C:" and the like keep their leading '='.
      const auto egal = v.find(L'=', 1);
      // The search starts at position 1, so "=C:=C:\dir" splits into the name "=C:" and the value
      // "C:\dir".
      if (egal != std::wstring::npos) toate[v.substr(0, egal)] = v.substr(egal + 1);
    }
    FreeEnvironmentStringsW(bloc);
  }
  for (const auto& [nume, valoare] : schimbari) {
    if (valoare) {
      toate[platforma::Lat(nume)] = platforma::Lat(*valoare);
    } else {
      toate.erase(platforma::Lat(nume));
    }
  }
  // Each entry ends in a zero and one more closes the block: A=1 and B=2 become A=1, zero, B=2,
  // zero, zero. Without the last zero CreateProcessW would read past the end.
  std::wstring r;
  for (const auto& [nume, valoare] : toate) r += nume + L"=" + valoare + L'\0';
  return r + L'\0';
}

// A file for a child's output, appended to, inheritable.
Poate<Maner> FisierIesire(const std::string& cale) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // Append access without general write access makes each write go to the end of the file. The
  // sharing flags let a test read, rename or delete the file while the child still holds it.
  Maner f(CreateFileW(platforma::Lat(cale).c_str(), FILE_APPEND_DATA,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return Esec(EroareWin("open " + cale));
  return f;
}

// Starts `o` with the three standard handles given (inheritable) and no other handle of this
// process; the child joins the harness's job. Returns the process handle and its id.
Poate<std::pair<Maner, DWORD>> Lanseaza(const OptiuniProces& o, HANDLE intrare, HANDLE iesire,
                                        HANDLE erori) {
  if (o.uid) return Esec("pe Windows un proces nu se pornește ca alt utilizator din harness");
  // Kept in a modifiable string because CreateProcessW may write into its command line buffer.
  std::wstring linie = platforma::Lat(vidovurodore::LinieDeComanda(o.exe, o.args));
  std::wstring mediu = Mediu(o.mediu);
  // Each handle is listed once, since CreateProcessW refuses a list with duplicates. With the null
  // device for all three streams the list has one entry; with one pipe for output and errors it
  // has two.
  std::vector<HANDLE> mostenite{intrare};
  for (HANDLE h : {iesire, erori}) {
    if (std::find(mostenite.begin(), mostenite.end(), h) == mostenite.end()) mostenite.push_back(h);
  }
  auto atribute = vidovurodore::windows::ListaAtribute::Creeaza(1);
  if (!atribute) return Esec(atribute.error());
  const LPPROC_THREAD_ATTRIBUTE_LIST lista = (*atribute)->get();
  // The attribute list keeps a pointer to the array instead of copying it, so `mostenite` must
  // stay alive and unchanged until CreateProcessW returns.
  if (!UpdateProcThreadAttribute(lista, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, mostenite.data(),
                                 mostenite.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return Esec(EroareWin("UpdateProcThreadAttribute"));
  }
  STARTUPINFOEXW si{};
  // The size is that of the extended structure, which goes together with
  // EXTENDED_STARTUPINFO_PRESENT below; otherwise the handle list would not be honoured.
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = intrare;
  si.StartupInfo.hStdOutput = iesire;
  si.StartupInfo.hStdError = erori;
  si.lpAttributeList = lista;
  const std::wstring dir = platforma::Lat(o.dir);
  PROCESS_INFORMATION pi{};
  // The child starts suspended so that it can be put in the job before it runs any code; a process
  // it started earlier would be outside the job. Inheritance has to be TRUE for the handle list to
  // work, and the list then narrows it to the standard handles. The new process group takes the
  // child's pid as its id, which cereOprirea relies on.
  if (!CreateProcessW(platforma::Lat(o.exe).c_str(), linie.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                      mediu.data(), dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, &pi)) {
    return Esec(EroareWin("pornirea " + o.exe));
  }
  Maner proces(pi.hProcess);
  const Maner fir(pi.hThread);
  AssignProcessToJobObject(Slujba(), proces.get());
  ResumeThread(fir.get());
  return std::pair{std::move(proces), pi.dwProcessId};
}

// Returns the absolute form of the path, which need not exist. The buffer covers the longest path
// Windows accepts; the call returns the length without the terminator, or 0 on failure, which
// makes the result empty.
std::wstring CaleDeplina(const std::string& cale) {
  std::wstring r(32768, L'\0');
  r.resize(GetFullPathNameW(platforma::Lat(cale).c_str(), static_cast<DWORD>(r.size()), r.data(),
                            nullptr));
  return r;
}

std::wstring Mici(std::wstring t) {
  std::transform(t.begin(), t.end(), t.begin(), [](wchar_t c) { return std::towlower(c); });
  return t;
}

}  // namespace

Poate<Proces> Proces::Porneste(const OptiuniProces& o) {
  // What the child does not write to a file goes to the null device: a fake that held the
  // test runner's own output would keep it waiting.
  auto nul = vidovurodore::windows::DispozitivulNul();
  if (!nul) return Esec(nul.error());
  Maner iesire, erori;
  if (!o.iesire.empty()) {
    auto f = FisierIesire(o.iesire);
    if (!f) return Esec(f.error());
    iesire = std::move(*f);
  }
  // When both streams name the same file it is opened once and the handle is shared.
  if (!o.erori.empty() && o.erori != o.iesire) {
    auto f = FisierIesire(o.erori);
    if (!f) return Esec(f.error());
    erori = std::move(*f);
  }
  const HANDLE hIesire = iesire ? iesire.get() : nul->get();
  // Three cases: a separate errors file uses its own handle, no name means the null device, and
  // the same name as the output reuses hIesire. With "a.log" for both, `erori` stays empty and the
  // last case applies.
  const HANDLE hErori = erori ? erori.get() : (o.erori.empty() ? nul->get() : hIesire);
  auto p = Lanseaza(o, nul->get(), hIesire, hErori);
  if (!p) return Esec(p.error());
  HANDLE h = nullptr;
  // The handle in `p` closes when this function returns, so the Proces needs one of its own. If
  // that fails, nobody would own the child, so it is terminated first.
  if (!DuplicateHandle(GetCurrentProcess(), p->first.get(), GetCurrentProcess(), &h, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    TerminateProcess(p->first.get(), 1);
    return Esec(EroareWin("DuplicateHandle"));
  }
  Proces r(static_cast<int>(p->second));
  r.maner_ = h;
  return r;
}

// The handle must leave the source as well; otherwise both objects would close it and the source's
// destructor would kill the child.
Proces::Proces(Proces&& alt) noexcept
    : pid_(std::exchange(alt.pid_, -1)),
      stare_(std::exchange(alt.stare_, std::nullopt)),
      maner_(std::exchange(alt.maner_, nullptr)) {}

Proces& Proces::operator=(Proces&& alt) noexcept {
  if (this != &alt) {
    // omoara works through maner_, so the old child is ended before its handle is closed.
    omoara();
    if (maner_ != nullptr) CloseHandle(ManerDin(maner_));
    pid_ = std::exchange(alt.pid_, -1);
    stare_ = std::exchange(alt.stare_, std::nullopt);
    maner_ = std::exchange(alt.maner_, nullptr);
  }
  return *this;
}

Proces::~Proces() {
  omoara();
  if (maner_ != nullptr) CloseHandle(ManerDin(maner_));
}

void Proces::cereOprirea() {
  // The process group of the child, started with CREATE_NEW_PROCESS_GROUP, gets Ctrl+Break.
  if (pid_ > 0 && !stare_) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid_));
}

// No signal is delivered: whatever `s` is, the process ends at once and the number shows only in
// its exit code. SIGTERM (15) gives 143, the same value asteapta reports on POSIX.
void Proces::semnal(int s) {
  if (maner_ != nullptr && !stare_) TerminateProcess(ManerDin(maner_), static_cast<UINT>(128 + s));
}

// nullopt means the child was still running at the limit, or that there is no child. A limit of
// zero only probes.
std::optional<int> Proces::asteapta(std::chrono::milliseconds limita) {
  if (maner_ == nullptr || stare_) return stare_;
  if (WaitForSingleObject(ManerDin(maner_), static_cast<DWORD>(limita.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD cod = 0;
  // Read only after the wait has succeeded, because a running process reports the placeholder
  // STILL_ACTIVE (259) as its code.
  GetExitCodeProcess(ManerDin(maner_), &cod);
  stare_ = static_cast<int>(cod);
  return stare_;
}

// Ends the child itself, not its descendants; those remain until the job closes, unless they broke
// away.
void Proces::omoara() {
  if (maner_ == nullptr || stare_) return;
  TerminateProcess(ManerDin(maner_), 1);
  // TerminateProcess only starts the ending, so the wait lets the child release its files and
  // ports before the caller goes on. A child that had already exited keeps its own code, which is
  // read below.
  WaitForSingleObject(ManerDin(maner_), 10000);
  DWORD cod = 1;
  GetExitCodeProcess(ManerDin(maner_), &cod);
  stare_ = static_cast<int>(cod);
}

bool AsteaptaPortul(int port, std::chrono::milliseconds limita) {
  Winsock();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return AsteaptaPanaCand(
      [&] {
        // A fresh socket for each attempt, closed whether or not the connection succeeds. Failing
        // to create one counts as "not yet" and is tried again until the limit.
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) return false;
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        closesocket(s);
        return ok;
      },
      limita);
}

// Port 0 in the zeroed address lets the system choose, and getsockname tells which port it was.
// Closing the socket gives the port up again, so another program may take it before the caller
// does. Any failure leaves -1.
int PortLiber() {
  Winsock();
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    port = ntohs(a.sin_port);
  }
  closesocket(s);
  return port;
}

std::vector<int> ProceseleDin(const std::string& folder) {
  std::wstring radacina = Mici(CaleDeplina(folder));
  // An empty prefix would match every process, and OmoaraProceseleDin would then kill them all.
  if (radacina.empty()) return {};
  // The closing backslash stops the match at a folder boundary: "c:\t\a\" matches "c:\t\a\x.exe"
  // but not "c:\t\ab\x.exe".
  if (radacina.back() != L'\\') radacina += L'\\';
  std::vector<int> gasite;
  (void)vidovurodore::windows::PentruFiecareProces([&](const PROCESSENTRY32W& intrare) {
    if (intrare.th32ProcessID == GetCurrentProcessId()) return;
    // A process whose image path cannot be read is left out. The comparison is on lower-case text,
    // since paths here do not distinguish case.
    const auto cale = vidovurodore::windows::ImagineaProcesului(intrare.th32ProcessID);
    if (cale && Mici(platforma::Lat(*cale)).starts_with(radacina)) {
      gasite.push_back(static_cast<int>(intrare.th32ProcessID));
    }
  });
  return gasite;
}

int OmoaraProceseleDin(const std::string& folder) {
  const std::vector<int> gasite = ProceseleDin(folder);
  for (const int pid : gasite) {
    const Maner p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    // A process that has already ended or may not be opened is skipped, yet it still counts in the
    // result, which is the number found.
    if (!p) continue;
    TerminateProcess(p.get(), 1);
    // Up to five seconds for each process, because a running program's file cannot be deleted and
    // tests may want to clear the folder next.
    WaitForSingleObject(p.get(), 5000);
  }
  return static_cast<int>(gasite.size());
}

// On Windows, the session that the process runs in.
std::optional<unsigned> ProprietarulProcesului(int pid) {
  const Maner p(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  // A process object outlives its process while someone holds a handle to it, so opening it does
  // not prove that it runs. The zero wait succeeds only for one that has ended.
  if (!p || WaitForSingleObject(p.get(), 0) == WAIT_OBJECT_0) return std::nullopt;
  DWORD sesiune = 0;
  if (!ProcessIdToSessionId(static_cast<DWORD>(pid), &sesiune)) return std::nullopt;
  return sesiune;
}

Poate<ServiciuPornit> ServiciuPornit::Ia(const std::string&) {
  return Esec("pe Windows serviciul e cel adevărat, înregistrat la managerul de servicii");
}

ServiciuPornit::ServiciuPornit(ServiciuPornit&& alt) noexcept : fd_(std::exchange(alt.fd_, -1)) {}

// Ia takes no lock on this platform, so there is no descriptor to close.
ServiciuPornit::~ServiciuPornit() = default;

Poate<std::string> SemneazaCuCheiaDeTest(std::string_view octeti, int nr) {
  // The PEM holds a PKCS#8 Ed25519 key: a fixed 16-byte prefix, then the 32-byte seed.
  const std::string cale = CaleaCheii(nr);
  auto pem = platforma::CitesteFisier(cale);
  if (!pem) return Esec(pem.error());
  std::string b64;
  std::size_t inceput = 0;
  while (inceput < pem->size()) {
    std::size_t sfarsit = pem->find('\n', inceput);
    if (sfarsit == std::string::npos) sfarsit = pem->size();
    std::string rand = pem->substr(inceput, sfarsit - inceput);
    // Accepts files with Windows line ends, whose '\r' would otherwise get into the Base64 text.
    if (!rand.empty() && rand.back() == '\r') rand.pop_back();
    // Drops the BEGIN and END lines and joins the rest into one Base64 text.
    if (!rand.starts_with("-----")) b64 += rand;
    inceput = sfarsit + 1;
  }
  auto der = platforma::DecodeazaBase64(b64);
  // 16 + 32 = 48 bytes exactly. Another key type, or a PKCS#8 form that also carries the public
  // key, has another length and is refused.
  if (!der || der->size() != 48) return Esec(cale + ": nu e o cheie privată Ed25519 PEM");
  // A repeated call returns 1, which is also a success; only a negative value is a failure.
  if (sodium_init() < 0) return Esec("libsodium nu pornește");
  unsigned char publica[crypto_sign_PUBLICKEYBYTES];
  unsigned char secreta[crypto_sign_SECRETKEYBYTES];
  // Expands the seed at offset 16 into the key pair that libsodium signs with. Ed25519 is
  // deterministic, so the same key and bytes give the same signature as the OpenSSL version.
  crypto_sign_seed_keypair(publica, secreta,
                           reinterpret_cast<const unsigned char*>(der->data() + 16));
  unsigned char semnatura[crypto_sign_BYTES];
  crypto_sign_detached(semnatura, nullptr, reinterpret_cast<const unsigned char*>(octeti.data()),
                       octeti.size(), secreta);
  sodium_memzero(secreta, sizeof secreta);
  return platforma::CodeazaBase64(
      std::string_view(reinterpret_cast<const char*>(semnatura), sizeof semnatura));
}

std::string CaleaInstalatoruluiFals() {
  return E2E_INSTALATOR;
}

// Builds a test installer by writing the settings into the space after the marker in a copy of the
// fake one, then signing it if a signer is given. Failures throw instead of returning an error.
std::string InstalatorulAgentului(const std::string& folder, const std::string& nume,
                                  const std::string& folderProgram, std::string_view versiune,
                                  int cod, const suport::Semnatar* semnatar) {
  // An unreadable file becomes an empty text, in which the marker is not found, so it ends in the
  // exception below.
  std::string octeti = platforma::CitesteFisier(CaleaInstalatoruluiFals()).value_or("");
  const std::string marcaj = kMarcajSetariInstalator;
  const std::size_t unde = octeti.find(marcaj);
  const std::string setari = "folder=" + folderProgram + "\nversiune=" + std::string(versiune) +
                             "\ncod=" + std::to_string(cod) + "\n";
  // The marker and the settings together must stay below the reserved size, so at least one byte
  // of the space is left unwritten after them.
  if (unde == std::string::npos || marcaj.size() + setari.size() >= kMarimeSetariInstalator) {
    throw std::runtime_error("instalatorul de test nu are loc pentru setări");
  }
  // Replaces exactly as many bytes as it writes, so the size of the program and the offsets inside
  // it do not change.
  octeti.replace(unde + marcaj.size(), setari.size(), setari);
  std::filesystem::create_directories(platforma::CaleDin(folder));
  const std::string pachet = platforma::Alatura(folder, nume + ".exe");
  // The signature covers the content, so signing has to follow the patching. For the name "agent"
  // with a signer, the patched copy goes to agent.exe.nesemnat and the signed package to
  // agent.exe.
  const std::string nesemnat = semnatar ? pachet + ".nesemnat" : pachet;
  if (!platforma::ScrieFisier(nesemnat, octeti, platforma::kMod755)) {
    throw std::runtime_error("nu se poate scrie " + nesemnat);
  }
  if (semnatar) suport::SemneazaPe(*semnatar, nesemnat, pachet);
  return pachet;
}

std::optional<unsigned long> ValoareServiciu(const std::string& nume, const std::string& valoare) {
  const std::wstring cheie = L"SYSTEM\\CurrentControlSet\\Services\\" + platforma::Lat(nume);
  DWORD v = 0;
  DWORD n = sizeof v;
  // The type filter makes a value that is not a DWORD fail like a missing one, so both give
  // nullopt.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, cheie.c_str(), platforma::Lat(valoare).c_str(),
                   RRF_RT_REG_DWORD, nullptr, &v, &n) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return v;
}

void PornesteBiroul() {
  auto nul = vidovurodore::windows::DispozitivulNul();
  const HANDLE erori = GetStdHandle(STD_ERROR_HANDLE);
  // Whatever starts during the call below and picks up this process's standard error gets the null
  // device, so it cannot hold the test runner's output open. The setting is process-wide, so other
  // threads are affected until it is restored, and `nul` must live until then.
  if (nul) SetStdHandle(STD_ERROR_HANDLE, nul->get());
  GetDesktopWindow();
  SetStdHandle(STD_ERROR_HANDLE, erori);
}

// Runs a program and collects its output and errors, in the order written, through one pipe.
// rez.sfarsit tells whether the end of the output was reached within the limit, and rez.cod is set
// only if the program was seen to end.
Poate<IesireCitita> CitesteIesirea(const std::string& exe, const std::vector<std::string>& args,
                                   std::chrono::milliseconds limita) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return Esec(EroareWin("CreatePipe"));
  const Maner citire(r);
  Maner scriere(w);
  // The child must get only the writing end, so the inheritance that CreatePipe gave to both ends
  // is taken back from this one.
  SetHandleInformation(citire.get(), HANDLE_FLAG_INHERIT, 0);
  auto nul = vidovurodore::windows::DispozitivulNul();
  if (!nul) return Esec(nul.error());
  OptiuniProces o;
  o.exe = exe;
  o.args = args;
  auto p = Lanseaza(o, nul->get(), scriere.get(), scriere.get());
  if (!p) return Esec(p.error());
  // Only the child holds the writing end now: the end of the output is the end of its holders.
  scriere.inchide();
  IesireCitita rez;
  const auto termen = std::chrono::steady_clock::now() + limita;
  while (std::chrono::steady_clock::now() < termen) {
    DWORD disponibil = 0;
    // Peeking does not block, whereas ReadFile on an empty pipe would wait past the limit. It
    // fails with ERROR_BROKEN_PIPE once the writers have closed and the data is used up, which is
    // the normal end.
    if (!PeekNamedPipe(citire.get(), nullptr, 0, nullptr, &disponibil, nullptr)) {
      rez.sfarsit = GetLastError() == ERROR_BROKEN_PIPE;
      break;
    }
    if (disponibil == 0) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    // Asks only for what is already there, so the read returns at once.
    std::string buf(disponibil, '\0');
    DWORD citit = 0;
    if (!ReadFile(citire.get(), buf.data(), disponibil, &citit, nullptr)) {
      rez.sfarsit = GetLastError() == ERROR_BROKEN_PIPE;
      break;
    }
    rez.iesire.append(buf.data(), citit);
  }
  // After the end of output the program gets ten seconds to exit; after a timeout it is only
  // probed. If it has exited but a descendant still holds the pipe, the code is set while sfarsit
  // stays false.
  if (WaitForSingleObject(p->first.get(), rez.sfarsit ? 10000 : 0) == WAIT_OBJECT_0) {
    DWORD cod = 0;
    GetExitCodeProcess(p->first.get(), &cod);
    rez.cod = static_cast<int>(cod);
  } else {
    TerminateProcess(p->first.get(), 1);
  }
  return rez;
}

}  // namespace e2e
