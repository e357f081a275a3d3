// Detached start on Windows: a process that outlives the service and its job, and holds
// nothing of the caller's but the null device; the programs that processes run.
#include <windows.h>
// After windows.h:
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

#include "cmd/vidovurodore/os/copil_windows.h"
#include "cmd/vidovurodore/os/instantaneu_windows.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/slujba_windows.h"
#include "cmd/vidovurodore/os/utilizator_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

using platforma::Eroare;
using platforma::Esec;
using windows::LatFaraNul;

namespace {

std::string Hex(DWORD limite) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(limite));
  return hex;
}

}  // namespace

platforma::Poate<void> windows::GardaPoateRulaInSlujba(DWORD limite) {
  if (limite & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) {
    return Esec(
        "slujba serviciului nu o lasă să se desprindă și își oprește procesele când se "
        "închide (limite " +
        Hex(limite) +
        "): garda s-ar opri odată cu serviciul, pe care instalatorul agentului îl oprește");
  }
  return {};
}

namespace {

// A child started without breaking away shares the caller's job, which the service manager or
// whoever started the service chose. Only the caller's innermost job is read; Windows names no
// other. (Wine reads every job's limits as 0.) The start is refused when the job would end the
// guard with the service, and when its limits cannot be read: a guard ended midway leaves the
// agent stopped and half installed.
platforma::Poate<void> PoatePorniInSlujba() {
  BOOL inSlujba = FALSE;
  if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inSlujba) || !inSlujba) return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info, sizeof info,
                                 nullptr)) {
    return Esec(Eroare::Inveleste(
        "slujba serviciului nu o lasă să se desprindă, iar limitele ei nu se pot citi: ",
        platforma::EroareWindows(GetLastError())));
  }
  return windows::GardaPoateRulaInSlujba(info.BasicLimitInformation.LimitFlags);
}

}  // namespace

platforma::Poate<void> pornesteDetasatOS(const std::string& exe,
                                         const std::vector<std::string>& argumente) {
  const auto cale = LatFaraNul(exe);
  if (!cale) return Esec(cale.error());
  for (const auto& a : argumente) {
    if (auto r = LatFaraNul(a); !r) return Esec(r.error());
  }
  std::wstring linie = platforma::Lat(LinieDeComanda(exe, argumente));
  const std::wstring dir = platforma::Lat(platforma::DirectorulLui(exe));

  // The child's three standard handles, and the only handle it inherits. Without the list,
  // every inheritable handle of this process would go along: a caller reading this process's
  // output would then wait for the guard to end, not for this process, and a log file or data
  // folder held open by the guard could not be renamed.
  auto nul = windows::DispozitivulNul();
  if (!nul) {
    return Esec(Eroare::Inveleste("dispozitivul nul nu se poate deschide: ", nul.error()));
  }
  HANDLE mostenite[] = {nul->get()};
  auto atribute = windows::ListaAtribute::Creeaza(1);
  if (!atribute) return Esec(atribute.error());
  if (!UpdateProcThreadAttribute((*atribute)->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 mostenite, sizeof mostenite, nullptr, nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nul->get();
  si.lpAttributeList = (*atribute)->get();

  for (DWORD flags :
       {DWORD(CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS),
        DWORD(CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS)}) {
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(cale->c_str(), linie.data(), nullptr, nullptr, TRUE,
                       flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, dir.c_str(), &si.StartupInfo,
                       &pi)) {
      // Not waited for: the child outlives the caller.
      Maner proces(pi.hProcess);
      Maner fir(pi.hThread);
      if (!(flags & CREATE_BREAKAWAY_FROM_JOB)) {
        platforma::Jurnal(
            "[vidovurodore] garda a pornit în slujba serviciului, care nu o lasă să se desprindă");
      }
      return {};
    }
    const DWORD cod = GetLastError();
    // A job that forbids breaking away answers "access denied": try without, when the job lets
    // the guard live to its end.
    if (cod != ERROR_ACCESS_DENIED) return Esec(platforma::EroareWindows(cod));
    if (flags & CREATE_BREAKAWAY_FROM_JOB) {
      if (auto r = PoatePorniInSlujba(); !r) return r;
    }
  }
  return Esec(platforma::EroareWindows(ERROR_ACCESS_DENIED));
}

namespace {

// --- Security-critical: which running copies of the guard are the system's own. ---
// Any user may start a program that they can read, and the count of a guard's copy that runs
// decides whether a cycle starts the next one: a copy started by someone else would stop every
// update. A process counts only when its token is the system account's, or this process's own
// account's (the system account for the service; the one user of everything under Wine), and
// not a filtered one (the limited token of an administrator's split pair, which is how Wine can
// tell a process that is not the system's own: it runs every process as one user).
bool AlSistemului(HANDLE proces, const std::vector<BYTE>& eu) {
  HANDLE t = nullptr;
  if (!OpenProcessToken(proces, TOKEN_QUERY, &t)) return false;
  const Maner token(t);
  std::vector<BYTE> cine = windows::UtilizatorulTokenului(token.get());
  if (cine.empty()) return false;
  const bool sistem = IsWellKnownSid(cine.data(), WinLocalSystemSid);
  if (!sistem && (eu.empty() || !EqualSid(cine.data(), const_cast<BYTE*>(eu.data())))) {
    return false;
  }
  TOKEN_ELEVATION_TYPE fel{};
  DWORD n = 0;
  if (!GetTokenInformation(token.get(), TokenElevationType, &fel, sizeof fel, &n)) return false;
  return fel != TokenElevationTypeLimited;
}
// --- End of the security-critical stretch. ---

}  // namespace

bool RuleazaDin(const std::string& exe) {
  const auto cale = LatFaraNul(exe);
  if (!cale) return false;
  std::wstring cautat(32768, L'\0');
  const DWORD n =
      GetFullPathNameW(cale->c_str(), static_cast<DWORD>(cautat.size()), cautat.data(), nullptr);
  if (n == 0 || n >= cautat.size()) return false;
  cautat.resize(n);
  const std::vector<BYTE> eu = windows::UtilizatorulMeu();
  bool gasit = false;
  std::wstring imagine(32768, L'\0');
  (void)windows::PentruFiecareProces([&](const PROCESSENTRY32W& intrare) {
    if (gasit) return;
    Maner p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, intrare.th32ProcessID));
    if (!p) return;
    DWORD lungime = static_cast<DWORD>(imagine.size());
    if (!QueryFullProcessImageNameW(p.get(), 0, imagine.data(), &lungime)) return;
    gasit = CompareStringOrdinal(imagine.data(), static_cast<int>(lungime), cautat.data(),
                                 static_cast<int>(cautat.size()), TRUE) == CSTR_EQUAL &&
            AlSistemului(p.get(), eu);
  });
  return gasit;
}

}  // namespace vidovurodore
