// Child processes on Windows: started with an explicit list of inherited handles, then watched.
#include "cmd/vidovurodore/os/copil_windows.h"

#include <algorithm>
#include <chrono>

#include "cmd/vidovurodore/os/instantaneu_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/serviciu_local_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"
#include "platforma/text_windows.h"

namespace vidovurodore::windows {

namespace {

using platforma::Esec;
using Ceas = std::chrono::steady_clock;

constexpr std::size_t kPlafonIesire = 65536;

// A child started suspended: its process and its first thread.
struct Pornit {
  Maner proces;
  Maner fir;
};

Poate<Pornit> porneste(const Lansare& l, std::optional<platforma::Eroare>& refuzata) {
  auto cale = LatFaraNul(l.exe);
  if (!cale) return Esec(cale.error());
  for (const auto& a : l.argumente) {
    if (auto r = LatFaraNul(a); !r) return Esec(r.error());
  }
  auto director = LatFaraNul(l.director);
  if (!director) return Esec(director.error());
  std::wstring linie = platforma::Lat(LinieDeComanda(l.exe, l.argumente));

  // Only these handles reach the child, whatever else this process holds.
  HANDLE mostenite[] = {l.intrare, l.scriere};
  const DWORD numar = l.intrare == l.scriere ? 1 : 2;
  auto atribute = ListaAtribute::Creeaza(l.atenuari != 0 ? 2 : 1);
  if (!atribute) return Esec(atribute.error());
  if (!UpdateProcThreadAttribute((*atribute)->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 mostenite, numar * sizeof(HANDLE), nullptr, nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  DWORD64 atenuari = l.atenuari;
  if (atenuari != 0 &&
      !UpdateProcThreadAttribute((*atribute)->get(), 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY,
                                 &atenuari, sizeof atenuari, nullptr, nullptr)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  std::wstring birou = l.birou != nullptr ? l.birou : L"";
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = l.intrare;
  si.StartupInfo.hStdOutput = l.scriere;
  si.StartupInfo.hStdError = l.intrare;
  si.StartupInfo.lpDesktop = l.birou != nullptr ? birou.data() : nullptr;
  si.lpAttributeList = (*atribute)->get();

  DWORD flags = l.flags | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT;
  void* mediu = nullptr;
  if (l.mediu) {
    flags |= CREATE_UNICODE_ENVIRONMENT;
    mediu = const_cast<wchar_t*>(l.mediu->c_str());
  }
  const wchar_t* folder = director->empty() ? nullptr : director->c_str();
  PROCESS_INFORMATION pi{};
  if (l.jeton != nullptr) {
    if (CreateProcessAsUserW(l.jeton, cale->c_str(), linie.data(), nullptr, nullptr, TRUE, flags,
                             mediu, folder, &si.StartupInfo, &pi)) {
      return Pornit{Maner(pi.hProcess), Maner(pi.hThread)};
    }
    const DWORD cod = GetLastError();
    if (RefuzaIdentitatea(cod)) refuzata = platforma::EroareWindows(cod);
    return Esec(platforma::EroareWindows(cod));
  }
  if (!CreateProcessW(cale->c_str(), linie.data(), nullptr, nullptr, TRUE, flags, mediu, folder,
                      &si.StartupInfo, &pi)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return Pornit{Maner(pi.hProcess), Maner(pi.hThread)};
}

// A job that ends every process in it when its last handle closes, so that nothing it holds
// outlives this process either: with `proces` (still suspended, so it has started nothing yet)
// inside it. No process in it may break away.
Poate<Maner> slujbaPentru(HANDLE proces) {
  Maner slujba(CreateJobObjectW(nullptr, nullptr));
  if (!slujba) return Esec(platforma::EroareWindows(GetLastError()));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limite{};
  limite.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(slujba.get(), JobObjectExtendedLimitInformation, &limite,
                               sizeof limite)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  // Inside a job of this process's own (the guard started without breaking away from the
  // service's), the new job nests in it: Windows 8 and later.
  if (!AssignProcessToJobObject(slujba.get(), proces)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return slujba;
}

// The processes that run in the job now.
DWORD active(HANDLE slujba) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(slujba, JobObjectBasicAccountingInformation, &info, sizeof info,
                                 nullptr)) {
    return 0;
  }
  return info.ActiveProcesses;
}

// The processes in the job other than `pid` and the console hosts that Windows starts beside
// console programs (they end with their programs).
DWORD altele(HANDLE slujba, DWORD pid) {
  constexpr DWORD kLoc = 256;
  std::vector<char> buf(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kLoc * sizeof(ULONG_PTR));
  auto* lista = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buf.data());
  if (!QueryInformationJobObject(slujba, JobObjectBasicProcessIdList, lista,
                                 static_cast<DWORD>(buf.size()), nullptr)) {
    return GetLastError() == ERROR_MORE_DATA ? lista->NumberOfAssignedProcesses : 0;
  }
  DWORD n = 0;
  for (DWORD i = 0; i < lista->NumberOfProcessIdsInList; ++i) {
    const auto altul = static_cast<DWORD>(lista->ProcessIdList[i]);
    if (altul == pid) continue;
    // One that has ended meanwhile cannot be named, and is not counted.
    const auto imagine = ImagineaProcesului(altul);
    if (!imagine) continue;
    const std::wstring nume = platforma::Lat(platforma::NumeFisier(*imagine));
    n += CompareStringOrdinal(nume.c_str(), -1, L"conhost.exe", -1, TRUE) != CSTR_EQUAL;
  }
  return n;
}

// Ends every process of the job and waits a little for them to be gone, so that the files they
// held are free for whatever runs next.
void incheieSlujba(HANDLE slujba) {
  TerminateJobObject(slujba, 1);
  for (const auto termen = Ceas::now() + std::chrono::seconds(5);
       active(slujba) > 0 && Ceas::now() < termen;) {
    Sleep(10);
  }
}

// Moves what the pipe holds now into `iesire`, keeping at most kPlafonIesire bytes.
void citesteDisponibil(HANDLE citire, std::string& iesire) {
  DWORD disponibil = 0;
  while (PeekNamedPipe(citire, nullptr, 0, nullptr, &disponibil, nullptr) && disponibil > 0) {
    char buf[4096];
    DWORD citit = 0;
    if (!ReadFile(citire, buf, std::min<DWORD>(disponibil, sizeof buf), &citit, nullptr) ||
        citit == 0) {
      return;
    }
    iesire.append(
        buf, std::min<std::size_t>(citit, kPlafonIesire - std::min(kPlafonIesire, iesire.size())));
  }
}

// True when the process ended before `termen`; an error when it could not be waited for.
Poate<bool> asteaptaSfarsitul(HANDLE proces, Ceas::time_point termen, const Lansare& l) {
  for (;;) {
    const auto ramas = std::chrono::ceil<std::chrono::milliseconds>(termen - Ceas::now());
    if (ramas.count() <= 0) return false;
    // With output to collect, the pipe is looked at every 10 ms: anonymous pipes cannot be
    // waited on together with the process.
    const DWORD w = WaitForSingleObject(proces, static_cast<DWORD>(std::min<long long>(
                                                    ramas.count(), l.iesire ? 10 : ramas.count())));
    const DWORD eroareAsteptare = w == WAIT_FAILED ? GetLastError() : 0;
    if (l.iesire) citesteDisponibil(l.citire, *l.iesire);
    // The limit is looked at first: a program that ends just as it expires still ran too long.
    if (Ceas::now() >= termen) return false;
    if (w == WAIT_OBJECT_0) return true;
    if (w == WAIT_FAILED) return Esec(platforma::EroareWindows(eroareAsteptare));
  }
}

}  // namespace

Poate<std::unique_ptr<ListaAtribute>> ListaAtribute::Creeaza(DWORD numar) {
  SIZE_T marime = 0;
  InitializeProcThreadAttributeList(nullptr, numar, 0, &marime);
  auto l = std::unique_ptr<ListaAtribute>(new ListaAtribute(marime));
  if (!InitializeProcThreadAttributeList(l->get(), numar, 0, &marime)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  l->gata_ = true;
  return l;
}

ListaAtribute::~ListaAtribute() {
  if (gata_) DeleteProcThreadAttributeList(get());
}

Poate<std::wstring> LatFaraNul(const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    return Esec("textul " + platforma::Citat(text) + " conține caracterul NUL");
  }
  return platforma::Lat(text);
}

Poate<Maner> DispozitivulNul() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Maner nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &sa, OPEN_EXISTING, 0, nullptr));
  if (!nul.valid()) return Esec(platforma::EroareWindows(GetLastError()));
  return nul;
}

Poate<Terminare> RuleazaCuLimita(const Lansare& l) {
  Terminare t;
  auto pornit = porneste(l, t.identitateRefuzata);
  if (t.identitateRefuzata) return t;
  if (!pornit) return Esec(pornit.error());
  const HANDLE proces = pornit->proces.get();
  auto slujba = slujbaPentru(proces);
  if (!slujba) {
    // Ran as before: only the program itself is watched and ended.
    t.faraSlujba = slujba.error();
    slujba = Maner();
  }
  if (ResumeThread(pornit->fir.get()) == static_cast<DWORD>(-1)) {
    const DWORD cod = GetLastError();
    TerminateProcess(proces, 1);
    return Esec(platforma::EroareWindows(cod));
  }
  pornit->fir.inchide();

  const auto termen = Ceas::now() + l.limita;
  const Poate<bool> incheiat = asteaptaSfarsitul(proces, termen, l);
  if (!incheiat || !*incheiat) {
    // Never left running unwatched, nor anything it started.
    if (*slujba) {
      incheieSlujba(slujba->get());
    } else {
      TerminateProcess(proces, 1);
    }
    if (!incheiat) return Esec(incheiat.error());
    WaitForSingleObject(proces, 5000);
    t.expirat = true;
    return t;
  }
  if (*slujba) {
    t.ramase = altele(slujba->get(), GetProcessId(proces));
    if (t.ramase > 0) incheieSlujba(slujba->get());
  }
  if (!GetExitCodeProcess(proces, &t.cod)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return t;
}

}  // namespace vidovurodore::windows
