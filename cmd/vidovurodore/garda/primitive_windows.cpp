// The guard's primitives on Windows: process snapshot, named stop events, users' tokens, the SCM.
#include <windows.h>
// After windows.h:
#include <tlhelp32.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_os.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "platforma/eroare_windows.h"
#include "platforma/text.h"
#include "platforma/text_windows.h"

namespace vidovurodore {
namespace {

using actualizare::procesAgent;
using platforma::Eroare;
using platforma::Esec;
using platforma::Fel;

// SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION.
constexpr DWORD kDrepturiProces = 0x00101001;
constexpr DWORD kFlagsUtilizator =
    CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
constexpr std::size_t kPlafonIesire = 65536;

// A user's environment block.
struct DistrugeMediul {
  void operator()(void* bloc) const { DestroyEnvironmentBlock(bloc); }
};
using BlocMediu = std::unique_ptr<void, DistrugeMediul>;

// A list of attributes for a child's start-up information, in memory of its own.
class ListaAtribute {
 public:
  [[nodiscard]] static Poate<std::unique_ptr<ListaAtribute>> Creeaza(DWORD numar) {
    SIZE_T marime = 0;
    InitializeProcThreadAttributeList(nullptr, numar, 0, &marime);
    auto l = std::unique_ptr<ListaAtribute>(new ListaAtribute(marime));
    if (!InitializeProcThreadAttributeList(l->get(), numar, 0, &marime)) {
      return Esec(platforma::EroareWindows(GetLastError()));
    }
    l->gata_ = true;
    return l;
  }
  ~ListaAtribute() {
    if (gata_) DeleteProcThreadAttributeList(get());
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memorie_.data());
  }

 private:
  explicit ListaAtribute(SIZE_T marime) : memorie_(marime) {}
  std::vector<char> memorie_;
  bool gata_ = false;
};

class ManerProcesWindows final : public actualizare::ManerProces {
 public:
  explicit ManerProcesWindows(HANDLE h) : h_(h) {}
  HANDLE get() const { return h_.get(); }

 private:
  Maner h_;
};

HANDLE manerul(const procesAgent& p) {
  const auto* m = dynamic_cast<const ManerProcesWindows*>(p.h.get());
  return m == nullptr ? nullptr : m->get();
}

// A text that Windows takes as UTF-16: a NUL inside it would cut it short.
Poate<std::wstring> lat(const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    return Esec("textul " + platforma::Citat(text) + " conține caracterul NUL");
  }
  return platforma::Lat(text);
}

// The null device, inheritable, for the standard handles a child does not use.
Poate<Maner> dispozitivulNul() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Maner nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &sa, OPEN_EXISTING, 0, nullptr));
  if (!nul.valid()) return Esec(platforma::EroareWindows(GetLastError()));
  return nul;
}

// How a run with a time limit ended.
struct Terminare {
  bool expirat = false;
  DWORD cod = 0;
};

// Starts `exe` with `args`, window hidden, inheriting only the given handles as its standard
// input, output and error, and waits at most `limita`; killed at the limit. With `iesire`, the
// output pipe's reading end, what it writes is collected there.
Poate<Terminare> ruleazaCuLimita(const std::string& exe, const std::vector<std::string>& args,
                                 DWORD flags, platforma::Durata limita, HANDLE intrare,
                                 HANDLE scriere, HANDLE citire, std::string* iesire) {
  auto cale = lat(exe);
  if (!cale) return Esec(cale.error());
  for (const auto& a : args) {
    if (auto r = lat(a); !r) return Esec(r.error());
  }
  std::wstring linie = platforma::Lat(LinieDeComanda(exe, args));

  // Only these handles reach the child, whatever else this process holds.
  HANDLE mostenite[] = {intrare, scriere};
  const DWORD numar = intrare == scriere ? 1 : 2;
  auto atribute = ListaAtribute::Creeaza(1);
  if (!atribute) return Esec(atribute.error());
  if (!UpdateProcThreadAttribute((*atribute)->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 mostenite, numar * sizeof(HANDLE), nullptr, nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = intrare;
  si.StartupInfo.hStdOutput = scriere;
  si.StartupInfo.hStdError = intrare;
  si.lpAttributeList = (*atribute)->get();

  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(cale->c_str(), linie.data(), nullptr, nullptr, TRUE,
                      flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo,
                      &pi)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  Maner proces(pi.hProcess);
  Maner fir(pi.hThread);

  using Ceas = std::chrono::steady_clock;
  const auto termen = Ceas::now() + limita;
  bool incheiat = false;
  for (;;) {
    const auto ramas = std::chrono::ceil<std::chrono::milliseconds>(termen - Ceas::now());
    if (ramas.count() <= 0) break;
    // With output to collect, the pipe is looked at every 10 ms: anonymous pipes cannot be
    // waited on together with the process.
    const DWORD w = WaitForSingleObject(
        proces.get(),
        static_cast<DWORD>(std::min<long long>(ramas.count(), iesire ? 10 : ramas.count())));
    const DWORD eroareAsteptare = w == WAIT_FAILED ? GetLastError() : 0;
    if (iesire) {
      DWORD disponibil = 0;
      while (PeekNamedPipe(citire, nullptr, 0, nullptr, &disponibil, nullptr) && disponibil > 0) {
        char buf[4096];
        DWORD citit = 0;
        if (!ReadFile(citire, buf, std::min<DWORD>(disponibil, sizeof buf), &citit, nullptr) ||
            citit == 0) {
          break;
        }
        iesire->append(buf, std::min<std::size_t>(
                                citit, kPlafonIesire - std::min(kPlafonIesire, iesire->size())));
      }
    }
    // The limit is looked at first: a program that ends just as it expires still ran too long.
    if (Ceas::now() >= termen) break;
    if (w == WAIT_OBJECT_0) {
      incheiat = true;
      break;
    }
    if (w == WAIT_FAILED) {
      // Not left running unwatched.
      TerminateProcess(proces.get(), 1);
      return Esec(platforma::EroareWindows(eroareAsteptare));
    }
  }
  if (!incheiat) {
    TerminateProcess(proces.get(), 1);
    WaitForSingleObject(proces.get(), 5000);
    return Terminare{.expirat = true, .cod = 0};
  }
  DWORD cod = 0;
  if (!GetExitCodeProcess(proces.get(), &cod)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return Terminare{.expirat = false, .cod = cod};
}

class primitiveWindows final : public primitiveComune {
 public:
  using primitiveComune::primitiveComune;

  bool VidovurodoreulRuleaza() override { return serviciulRuleaza(optiuni().dir); }

  Poate<void> Omoara(const procesAgent& p) override {
    const HANDLE h = manerul(p);
    if (h == nullptr) return Esec("procesul " + std::to_string(p.PID) + " nu are un mâner deschis");
    if (!TerminateProcess(h, 1)) {
      return Esec(platforma::EroareWindows(GetLastError()));
    }
    return {};
  }

  Poate<std::vector<procesAgent>> ProceseleAgentului() override {
    Maner instantaneu(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!instantaneu.valid()) {
      return Esec(platforma::EroareWindows(GetLastError()));
    }
    std::vector<procesAgent> procese;
    PROCESSENTRY32W intrare{};
    intrare.dwSize = sizeof intrare;
    for (BOOL ok = Process32FirstW(instantaneu.get(), &intrare); ok;
         ok = Process32NextW(instantaneu.get(), &intrare)) {
      if (!eNumeleAgentului(platforma::Ingust(intrare.szExeFile))) continue;
      const DWORD pid = intrare.th32ProcessID;
      DWORD sesiune = 0;
      if (!ProcessIdToSessionId(pid, &sesiune)) continue;
      const HANDLE h = OpenProcess(kDrepturiProces, FALSE, pid);
      if (h == nullptr) {
        const DWORD cod = GetLastError();
        if (cod == ERROR_INVALID_PARAMETER) continue;  // ended meanwhile
        return Esec(Eroare::Inveleste("procesul " + std::to_string(pid) + " nu se poate deschide: ",
                                      platforma::EroareWindows(cod)));
      }
      procese.push_back({.PID = pid,
                         .Unde = sesiune == 0 ? "" : std::to_string(sesiune),
                         .h = std::make_shared<ManerProcesWindows>(h)});
    }
    const DWORD cod = GetLastError();
    if (cod != ERROR_NO_MORE_FILES) return Esec(platforma::EroareWindows(cod));
    return procese;
  }

  bool Traieste(const procesAgent& p) override {
    const HANDLE h = manerul(p);
    return h != nullptr && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  }

 protected:
  Poate<void> semnaleazaEvenimentul(const std::string& nume) override {
    const auto w = lat(nume);
    if (!w) return Esec(w.error());
    Maner e(OpenEventW(EVENT_MODIFY_STATE, FALSE, w->c_str()));
    if (!e.valid()) return Esec(platforma::EroareWindows(GetLastError()));
    if (!SetEvent(e.get())) return Esec(platforma::EroareWindows(GetLastError()));
    return {};
  }
};

}  // namespace

std::unique_ptr<actualizare::primitive> primitiveOS(OptiuniPrimitive o) {
  return std::make_unique<primitiveWindows>(std::move(o));
}

Poate<std::int64_t> ruleazaNSIS(const std::string& cale, Durata limita) {
  auto nul = dispozitivulNul();
  if (!nul) return Esec(nul.error());
  const auto t = ruleazaCuLimita(cale, {"/S", "/ACTUALIZARE"}, 0, limita, nul->get(), nul->get(),
                                 nullptr, nullptr);
  if (!t) return Esec(t.error());
  if (t->expirat) {
    return Esec("instalatorul nu s-a terminat în " + platforma::TextDurata(limita),
                Fel::TimpExpirat);
  }
  // The exit code as unsigned: never negative.
  return static_cast<std::int64_t>(t->cod);
}

Poate<void> pornesteCaOmul(const std::string& unde, const std::string& exe,
                           const std::vector<std::string>& args, const std::string& dir) {
  const Poate<std::uint32_t> sesiune = numarulSesiunii(unde);
  if (!sesiune) return Esec(sesiune.error());
  HANDLE t = nullptr;
  if (!WTSQueryUserToken(*sesiune, &t)) {
    return Esec(Eroare::Inveleste("sesiunea " + unde + " nu mai are un utilizator conectat: ",
                                  platforma::EroareWindows(GetLastError())));
  }
  Maner token(t);
  void* b = nullptr;
  if (!CreateEnvironmentBlock(&b, token.get(), FALSE)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  BlocMediu bloc(b);

  auto cale = lat(exe);
  if (!cale) return Esec(cale.error());
  auto folder = lat(dir);
  if (!folder) return Esec(folder.error());
  for (const auto& a : args) {
    if (auto r = lat(a); !r) return Esec(r.error());
  }
  std::wstring linie = platforma::Lat(LinieDeComanda(exe, args));
  std::wstring birou = L"winsta0\\default";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.lpDesktop = birou.data();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessAsUserW(token.get(), cale->c_str(), linie.data(), nullptr, nullptr, FALSE,
                            kFlagsUtilizator, bloc.get(),
                            folder->empty() ? nullptr : folder->c_str(), &si, &pi)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  // Not waited for.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

std::string versiuneaBinaruluiOS(const std::string& exe, Durata limita) {
  auto nul = dispozitivulNul();
  if (!nul) return "";
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return "";
  Maner citire(r);
  Maner scriere(w);
  // Only the child keeps the writing end; this side reads.
  SetHandleInformation(citire.get(), HANDLE_FLAG_INHERIT, 0);
  std::string iesire;
  const auto t = ruleazaCuLimita(exe, {"--versiune"}, CREATE_NO_WINDOW, limita, nul->get(),
                                 scriere.get(), citire.get(), &iesire);
  if (!t || t->expirat || t->cod != 0) return "";
  return primaLinie(iesire);
}

}  // namespace vidovurodore
