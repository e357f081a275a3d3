// The guard's primitives on Windows: process snapshot, named stop events, users' tokens, the SCM.
#include <windows.h>
// After windows.h:
#include <tlhelp32.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_os.h"
#include "cmd/vidovurodore/os/copil_windows.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "cmd/vidovurodore/os/serviciu_local_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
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

// A user's environment block.
struct DistrugeMediul {
  void operator()(void* bloc) const { DestroyEnvironmentBlock(bloc); }
};
using BlocMediu = std::unique_ptr<void, DistrugeMediul>;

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

// A machine or a caller that cannot have the LOCAL SERVICE account for the version query gets
// the second form: said once per process, since it holds for every later run.
void identitateRefuzata(const Eroare& e) {
  static std::once_flag spus;
  std::call_once(spus, [&] {
    platforma::Jurnal("[garda] versiunea agentului se cere ca sistemul, cu încărcarea limitată: " +
                      e.text());
  });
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
    const auto w = windows::LatFaraNul(nume);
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
  auto nul = windows::DispozitivulNul();
  if (!nul) return Esec(nul.error());
  const auto t = windows::RuleazaCuLimita({.exe = cale,
                                           .argumente = {"/S", "/ACTUALIZARE"},
                                           .flags = 0,
                                           .limita = limita,
                                           .intrare = nul->get(),
                                           .scriere = nul->get(),
                                           .citire = nullptr,
                                           .iesire = nullptr});
  if (!t) return Esec(t.error());
  if (t->faraSlujba) {
    platforma::Jurnal("[garda] instalatorul a rulat fără o slujbă a lui (" + t->faraSlujba->text() +
                      "): la limită se oprește doar el");
  }
  if (t->expirat) {
    return Esec("instalatorul nu s-a terminat în " + platforma::TextDurata(limita),
                Fel::TimpExpirat);
  }
  // Left running, they would hold the agent's files while it starts again or a rollback runs.
  if (t->ramase > 0) {
    platforma::Jurnal("[garda] instalatorul a ieșit lăsând " + std::to_string(t->ramase) +
                      " procese pornite de el; le-am oprit");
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

  auto cale = windows::LatFaraNul(exe);
  if (!cale) return Esec(cale.error());
  auto folder = windows::LatFaraNul(dir);
  if (!folder) return Esec(folder.error());
  for (const auto& a : args) {
    if (auto r = windows::LatFaraNul(a); !r) return Esec(r.error());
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
  auto nul = windows::DispozitivulNul();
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
  // The agent's program is not this program: whatever it loads from its folder, the working
  // folder or PATH must not run as the system account. It runs in the agent's own folder, with
  // only the system's folders on PATH, as LOCAL SERVICE on a window station of that account's
  // logon session; failing that, as this process with the image-load mitigations. Its exit
  // status decides nothing but the answer: a program that fails under one identity is not run
  // again under another.
  windows::Lansare l{.exe = exe,
                     .argumente = {"--versiune"},
                     .flags = CREATE_NO_WINDOW,
                     .limita = limita,
                     .intrare = nul->get(),
                     .scriere = scriere.get(),
                     .citire = citire.get(),
                     .iesire = &iesire,
                     .director = platforma::DirectorulLui(exe)};
  Poate<windows::Terminare> t = Esec("");
  bool rulat = false;
  auto jeton = windows::JetonServiciuLocal();
  auto mediu = jeton ? windows::MediulLui(jeton->get()) : Poate<std::wstring>(Esec(jeton.error()));
  if (mediu) {
    l.jeton = jeton->get();
    l.mediu = &*mediu;
    l.birou = L"";
    t = windows::RuleazaCuLimita(l);
    if (t && t->identitateRefuzata) {
      identitateRefuzata(*t->identitateRefuzata);
    } else {
      rulat = true;
    }
  } else {
    identitateRefuzata(mediu.error());
  }
  const std::wstring alSistemului = windows::MediulSistemului();
  if (!rulat) {
    iesire.clear();
    l.jeton = nullptr;
    l.mediu = &alSistemului;
    l.birou = nullptr;
    l.atenuari = windows::kAtenuariIncarcare;
    t = windows::RuleazaCuLimita(l);
  }
  if (!t || t->expirat || t->cod != 0) return "";
  return primaLinie(iesire);
}

}  // namespace vidovurodore
