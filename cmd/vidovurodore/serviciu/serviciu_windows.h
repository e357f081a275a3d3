// The Windows service host's parts, with the loop and the command line passed in.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/serviciu/coada.h"
#include "cmd/vidovurodore/serviciu/semnal.h"
#include "platforma/eroare.h"

namespace vidovurodore {

// What the handler reports to the service control manager.
struct StareServiciu {
  DWORD stare = 0;      // SERVICE_START_PENDING, SERVICE_RUNNING, ...
  DWORD acceptate = 0;  // SERVICE_ACCEPT_* flags
  bool operator==(const StareServiciu&) const = default;
};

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

  // Takes `cereri` until a stop or shutdown, or until the stream ends, sending each status
  // to `raporteaza`. Returns the service-specific flag and the exit code: always false and 0.
  std::pair<bool, DWORD> Execute(const std::vector<std::string>& cuvinte, CoadaCereri& cereri,
                                 const std::function<void(const StareServiciu&)>& raporteaza);
};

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

// A failed Windows call: its name, ": ", and the system's message for `cod`.
platforma::Eroare EroareApel(const std::string& operatie, DWORD cod);

// The answers of QueryServiceConfigW and of QueryServiceConfig2W at `nivel`, each in a
// buffer of the size the call asks for.
[[nodiscard]] platforma::Poate<std::vector<BYTE>> CitesteConfig(SC_HANDLE s);
[[nodiscard]] platforma::Poate<std::vector<BYTE>> CitesteConfig2(SC_HANDLE s, DWORD nivel);

}  // namespace vidovurodore
