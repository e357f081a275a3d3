// Child processes on Windows: started with an explicit list of inherited handles, then watched.
#include "cmd/vidovurodore/os/copil_windows.h"

#include <algorithm>
#include <chrono>

#include "cmd/vidovurodore/os/procese.h"
#include "platforma/eroare_windows.h"
#include "platforma/text.h"
#include "platforma/text_windows.h"

namespace vidovurodore::windows {

namespace {

using platforma::Esec;
using Ceas = std::chrono::steady_clock;

constexpr std::size_t kPlafonIesire = 65536;

// The child's process handle once it runs; its thread handle is closed at once.
Poate<Maner> porneste(const Lansare& l) {
  auto cale = LatFaraNul(l.exe);
  if (!cale) return Esec(cale.error());
  for (const auto& a : l.argumente) {
    if (auto r = LatFaraNul(a); !r) return Esec(r.error());
  }
  std::wstring linie = platforma::Lat(LinieDeComanda(l.exe, l.argumente));

  // Only these handles reach the child, whatever else this process holds.
  HANDLE mostenite[] = {l.intrare, l.scriere};
  const DWORD numar = l.intrare == l.scriere ? 1 : 2;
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
  si.StartupInfo.hStdInput = l.intrare;
  si.StartupInfo.hStdOutput = l.scriere;
  si.StartupInfo.hStdError = l.intrare;
  si.lpAttributeList = (*atribute)->get();

  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(cale->c_str(), linie.data(), nullptr, nullptr, TRUE,
                      l.flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo,
                      &pi)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  const Maner fir(pi.hThread);
  return Maner(pi.hProcess);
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
  auto proces = porneste(l);
  if (!proces) return Esec(proces.error());
  const auto termen = Ceas::now() + l.limita;
  const Poate<bool> incheiat = asteaptaSfarsitul(proces->get(), termen, l);
  if (!incheiat || !*incheiat) {
    // Never left running unwatched.
    TerminateProcess(proces->get(), 1);
    if (!incheiat) return Esec(incheiat.error());
    WaitForSingleObject(proces->get(), 5000);
    return Terminare{.expirat = true, .cod = 0};
  }
  DWORD cod = 0;
  if (!GetExitCodeProcess(proces->get(), &cod)) {
    return Esec(platforma::EroareWindows(GetLastError()));
  }
  return Terminare{.expirat = false, .cod = cod};
}

}  // namespace vidovurodore::windows
