// Service mode on Windows: the handler's requests, the service dispatcher and the console path.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

namespace {

// Shared with the loop's thread, which may outlive the handler when a cycle does not end.
struct Semnale {
  SemnalOprire stop;
  SemnalOprire gata;
};

// What the process-wide callbacks reach while service mode runs: the service's main
// function and its control handler, or the console's interrupt routine.
struct Gazda {
  explicit Gazda(serviciu s) : handler(std::move(s)) {}
  serviciu handler;
  CoadaCereri cereri;
  // One slot: an interrupt that finds it taken is dropped.
  Coada<DWORD> intreruperi{1};
  SERVICE_STATUS_HANDLE maner = nullptr;
  std::mutex mu;
  StareServiciu curenta;
  std::optional<platforma::Eroare> eroare;
  // Raised before the stopped report when the loop's thread still runs a cycle.
  std::atomic<bool> buclaRamasa{false};
};

// A cycle still runs on the loop's thread: returning would destroy the logger and the
// dependencies handed in under it, and Windows may end a service's process at
// any moment after its stopped report, so it does no further work. The process ends here, from
// whichever thread comes first: the service's, right after that report, or the dispatcher's, which
// returns once it has gone through. Not ExitProcess, which detaches every DLL first and may wait
// for a lock that the cycle's thread holds. The log's last line is already written (lines are not
// buffered).
void incheieProcesul() {
  TerminateProcess(GetCurrentProcess(), 0);
}

// The one process-wide pointer: the service's main function and the console's interrupt
// routine are called without a context of their own.
constinit std::atomic<std::shared_ptr<Gazda>> gazdaActiva;

void trimiteStarea(SERVICE_STATUS_HANDLE maner, const StareServiciu& s, DWORD codIesire = 0,
                   DWORD codSpecific = 0) {
  SERVICE_STATUS st{};
  st.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  st.dwCurrentState = s.stare;
  st.dwControlsAccepted = s.acceptate;
  st.dwWin32ExitCode = codIesire;
  st.dwServiceSpecificExitCode = codSpecific;
  st.dwCheckPoint = s.punctControl;
  st.dwWaitHint = s.asteptareMs;
  // A report the manager refuses leaves nothing to do here.
  (void)SetServiceStatus(maner, &st);
}

void raporteazaLa(Gazda& g, const StareServiciu& s) {
  {
    std::lock_guard l(g.mu);
    g.curenta = s;
  }
  trimiteStarea(g.maner, s);
}

DWORD WINAPI LaCerere(DWORD cod, DWORD, void*, void* context) {
  auto& g = *static_cast<Gazda*>(context);
  StareServiciu curenta;
  {
    std::lock_guard l(g.mu);
    curenta = g.curenta;
  }
  return RaspundeLaControl(cod, g.cereri, curenta);
}

void WINAPI PornesteServiciul(DWORD argc, LPWSTR* argv) {
  const std::shared_ptr<Gazda> g = gazdaActiva.load();
  if (!g) return;
  const std::wstring nume = platforma::Lat(kNumeServiciu);
  g->maner = RegisterServiceCtrlHandlerExW(nume.c_str(), LaCerere, g.get());
  if (g->maner == nullptr) {
    std::lock_guard l(g->mu);
    g->eroare = EroareApel("RegisterServiceCtrlHandlerExW", GetLastError());
    return;
  }
  std::vector<std::string> cuvinte;
  for (DWORD i = 0; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  const auto [specific, cod] =
      g->handler.Execute(cuvinte, g->cereri, [&](const StareServiciu& s) { raporteazaLa(*g, s); });
  g->buclaRamasa = g->handler.buclaRamasa;
  trimiteStarea(g->maner, {SERVICE_STOPPED, 0, 0, 0}, specific ? ERROR_SERVICE_SPECIFIC_ERROR : cod,
                specific ? cod : 0);
  if (g->buclaRamasa) incheieProcesul();
}

// From a console: the loop on this thread, and a thread that turns the first Ctrl+C into
// the stop.
platforma::Poate<void> dinConsola(Gazda& g) {
  if (!SetConsoleCtrlHandler(IntrerupereConsola, TRUE)) {
    return platforma::Esec(EroareApel("SetConsoleCtrlHandler", GetLastError()));
  }
  struct Dezaboneaza {
    ~Dezaboneaza() { SetConsoleCtrlHandler(IntrerupereConsola, FALSE); }
  } dezaboneaza;

  SemnalOprire stop;
  std::thread asteapta([&] {
    if (g.intreruperi.ia()) stop.ridica();
  });
  // However the loop ends, the waiting thread is let go and joined.
  struct Elibereaza {
    Gazda& g;
    std::thread& t;
    ~Elibereaza() {
      g.intreruperi.inchide();
      t.join();
    }
  } elibereaza{g, asteapta};
  g.handler.bucla(g.handler.dir, stop);
  return {};
}

}  // namespace

platforma::Eroare EroareApel(const std::string& operatie, DWORD cod) {
  return platforma::Eroare::Inveleste(operatie + ": ", platforma::EroareWindows(cod));
}

DWORD RaspundeLaControl(DWORD cod, CoadaCereri& cereri, const StareServiciu& curenta) {
  switch (cod) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_INTERROGATE:
      cereri.pune({cod, curenta});
      return NO_ERROR;
    // Windows wants NO_ERROR for these even from a service that does not handle them.
    case SERVICE_CONTROL_DEVICEEVENT:
    case SERVICE_CONTROL_HARDWAREPROFILECHANGE:
    case SERVICE_CONTROL_POWEREVENT:
    case SERVICE_CONTROL_SESSIONCHANGE:
      return NO_ERROR;
    default:
      // What ControlService reports to the caller of a control that did nothing (Wine's
      // reports success whatever the handler answers).
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

std::pair<bool, DWORD> serviciu::Execute(
    const std::vector<std::string>&, CoadaCereri& cereri,
    const std::function<void(const StareServiciu&)>& raporteaza) {
  raporteaza({SERVICE_START_PENDING, 0, 1, kAsteptarePornireMs});
  auto semnale = std::make_shared<Semnale>();
  std::thread firBucla([semnale, dir = dir, bucla = bucla] {
    struct RidicaGata {
      SemnalOprire& gata;
      ~RidicaGata() { gata.ridica(); }
    } ridica{semnale->gata};
    bucla(dir, semnale->stop);
  });
  raporteaza({SERVICE_RUNNING, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0});

  while (const std::optional<CerereServiciu> c = cereri.ia()) {
    switch (c->cod) {
      case SERVICE_CONTROL_STOP:
      case SERVICE_CONTROL_SHUTDOWN: {
        // Tools that stop services (and installers' helpers) take a pending stop whose check
        // point does not rise within its wait hint for a hung service: the hint covers the whole
        // wait for the running cycle, and the check point rises every second of it. At a system
        // shutdown Windows waits only as long as its own shutdown allows, whatever the hint.
        const auto asteptare =
            static_cast<DWORD>(std::chrono::milliseconds(rabdare + kMarjaOprire).count());
        DWORD punct = 1;
        raporteaza({SERVICE_STOP_PENDING, 0, punct, asteptare});
        const auto progres = [&] { raporteaza({SERVICE_STOP_PENDING, 0, ++punct, asteptare}); };
        const bool terminata =
            ceas && asteaptaGata
                ? opresteBucla(
                      semnale->stop, rabdare, ceas,
                      [&](MomentBucla pana) { return asteaptaGata(semnale->gata, pana); }, progres)
                : opresteBucla(semnale->stop, semnale->gata, rabdare, progres);
        if (terminata) {
          firBucla.join();
        } else {
          firBucla.detach();
          buclaRamasa = true;
        }
        return {false, 0};
      }
      case SERVICE_CONTROL_INTERROGATE:
        raporteaza(c->curenta);
        break;
      default:
        break;
    }
  }
  if (semnale->gata.ridicat()) {
    firBucla.join();
  } else {
    firBucla.detach();
    buclaRamasa = true;
  }
  return {false, 0};
}

BOOL WINAPI IntrerupereConsola(DWORD tip) {
  if (tip != CTRL_C_EVENT) return FALSE;
  const std::shared_ptr<Gazda> g = gazdaActiva.load();
  if (!g) return FALSE;
  g->intreruperi.pune(tip);
  return TRUE;
}

platforma::Poate<void> ruleazaServiciulCu(serviciu s) {
  auto g = std::make_shared<Gazda>(std::move(s));
  gazdaActiva.store(g);
  struct Retrage {
    ~Retrage() { gazdaActiva.store(nullptr); }
  } retrage;

  std::wstring nume = platforma::Lat(kNumeServiciu);
  const SERVICE_TABLE_ENTRYW tabel[] = {{nume.data(), PornesteServiciul}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(tabel)) {
    if (g->buclaRamasa) incheieProcesul();
    std::lock_guard l(g->mu);
    if (g->eroare) return std::unexpected(*g->eroare);
    return {};
  }
  // No single call says whether the service control manager started this process; a
  // dispatcher that cannot reach it says that it did not.
  const DWORD cod = GetLastError();
  if (cod != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
    return platforma::Esec(EroareApel("StartServiceCtrlDispatcherW", cod));
  }
  return dinConsola(*g);
}

}  // namespace vidovurodore
