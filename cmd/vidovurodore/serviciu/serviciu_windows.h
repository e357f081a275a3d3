// The Windows service host's parts, with the loop and the command line passed in.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "cmd/vidovurodore/serviciu/coada.h"
#include "cmd/vidovurodore/serviciu/semnal.h"
#include "platforma/eroare.h"

namespace vidovurodore {

// What the handler reports to the service control manager.
struct StareServiciu {
  DWORD stare = 0;      // SERVICE_START_PENDING, SERVICE_RUNNING, ...
  DWORD acceptate = 0;  // SERVICE_ACCEPT_* flags
  // While a start or stop is pending: a count that rises with each report of progress, and how
  // long the manager may wait for the next report before it takes the service for hung.
  DWORD punctControl = 0;
  DWORD asteptareMs = 0;
  bool operator==(const StareServiciu&) const = default;
};

// The wait hint of start pending: the loop's thread is all there is to start.
inline constexpr DWORD kAsteptarePornireMs = 10000;
// Beyond the handler's wait for the loop, for the last lines and the stopped report.
inline constexpr std::chrono::milliseconds kMarjaOprire{5000};

// One control request, with the status last reported when it came.
struct CerereServiciu {
  DWORD cod = 0;  // SERVICE_CONTROL_*
  StareServiciu curenta;
};

using CoadaCereri = Coada<CerereServiciu>;
using FunctieBucla = std::function<void(const std::string& dir, SemnalOprire& stop)>;

// The service handler: runs `bucla` for `dir` on a thread of its own and answers requests.
struct serviciu {
  std::string dir;
  FunctieBucla bucla;
  // How long a stop waits for the running cycle.
  std::chrono::milliseconds rabdare{20000};
  // The stop's clock, and its wait until a moment for `gata`, which the loop's thread raises
  // when the loop has ended (true when it ended first); absent: the monotonic clock and the
  // signal itself.
  CeasBucla ceas;
  std::function<bool(SemnalOprire& gata, MomentBucla pana)> asteaptaGata;

  // Set by Execute when it returns while the loop's thread still runs a cycle: nothing that the
  // cycle uses may be destroyed after that, so the process must end at once.
  bool buclaRamasa = false;

  // Takes `cereri` until a stop or shutdown, or until the stream ends, sending each status
  // to `raporteaza`. Returns the service-specific flag and the exit code: always false and 0.
  std::pair<bool, DWORD> Execute(const std::vector<std::string>& cuvinte, CoadaCereri& cereri,
                                 const std::function<void(const StareServiciu&)>& raporteaza);
};

// What the control handler answers the service control manager for the control `cod`: the
// requests that Execute takes (stop, shutdown, interrogate) are queued on `cereri` with the
// status `curenta`, and answered NO_ERROR; a control the service does not handle is answered
// ERROR_CALL_NOT_IMPLEMENTED, except the notifications that Windows wants NO_ERROR for.
DWORD RaspundeLaControl(DWORD cod, CoadaCereri& cereri, const StareServiciu& curenta);

// Service mode with `s` as the handler: under the service control manager when it started
// this process, otherwise from the console until the first Ctrl+C.
[[nodiscard]] platforma::Poate<void> ruleazaServiciulCu(serviciu s);

// The console interrupt routine that service mode subscribes while it runs from a console.
BOOL WINAPI IntrerupereConsola(DWORD tip);

// The administrative words, with the service's command line taken from `linieDeComanda`
// when "instaleaza" needs it.
[[nodiscard]] platforma::Poate<void> instaleazaServiciulCu(
    const std::vector<std::string>& cuvinte,
    const std::function<platforma::Poate<std::string>()>& linieDeComanda);

// The service's event source under HKLM: EventMessageFile (the program, whose message table
// holds the events' texts) and TypesSupported (error, warning, information). Removal of an absent
// source succeeds.
std::string CheiaSurseiEvenimentelor();
[[nodiscard]] platforma::Poate<void> inregistreazaSursaEvenimentelor(const std::string& exe);
[[nodiscard]] platforma::Poate<void> stergeSursaEvenimentelor();

// A failed Windows call: its name, ": ", and the system's message for `cod`.
platforma::Eroare EroareApel(const std::string& operatie, DWORD cod);

// The answers of QueryServiceConfigW and of QueryServiceConfig2W at `nivel`, each in a
// buffer of the size the call asks for.
[[nodiscard]] platforma::Poate<std::vector<BYTE>> CitesteConfig(SC_HANDLE s);
[[nodiscard]] platforma::Poate<std::vector<BYTE>> CitesteConfig2(SC_HANDLE s, DWORD nivel);

}  // namespace vidovurodore
