// Registering, stopping and removing the updater's service through the service control manager.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"
#include "platforma/text_windows.h"
#include "vidovurodore/setari.h"

namespace vidovurodore {

namespace {

const std::wstring& numeServiciu() {
  static const std::wstring nume = platforma::Lat(kNumeServiciu);
  return nume;
}

std::wstring numeAfisat() {
  return platforma::Lat("Tolvane Zaruvid - actualizare automată");
}

std::wstring descriere() {
  return platforma::Lat(std::string("Ține Tolvane Zaruvid la zi: descarcă versiunile semnate de ") +
                        setari::editor + " și le instalează când agentul nu lucrează.");
}

platforma::Poate<ManerServiciu> deschideManagerul() {
  ManerServiciu m{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
  if (!m) return platforma::Esec(EroareApel("OpenSCManagerW", GetLastError()));
  return m;
}

// The service, or nothing when it does not exist.
platforma::Poate<std::optional<ManerServiciu>> deschideServiciul(SC_HANDLE manager) {
  ManerServiciu s{OpenServiceW(manager, numeServiciu().c_str(), SERVICE_ALL_ACCESS)};
  if (s) return std::optional<ManerServiciu>(std::move(s));
  const DWORD cod = GetLastError();
  if (cod == ERROR_SERVICE_DOES_NOT_EXIST) return std::optional<ManerServiciu>();
  return platforma::Esec(EroareApel("OpenServiceW", cod));
}

platforma::Poate<DWORD> stareaLui(SC_HANDLE s) {
  SERVICE_STATUS_PROCESS st{};
  DWORD marime = 0;
  if (!QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&st), sizeof st,
                            &marime)) {
    return platforma::Esec(EroareApel("QueryServiceStatusEx", GetLastError()));
  }
  return st.dwCurrentState;
}

platforma::Poate<void> scrieDescrierea(SC_HANDLE s) {
  std::wstring text = descriere();
  SERVICE_DESCRIPTIONW d{text.data()};
  if (!ChangeServiceConfig2W(s, SERVICE_CONFIG_DESCRIPTION, &d)) {
    return platforma::Esec(EroareApel("ChangeServiceConfig2W", GetLastError()));
  }
  return {};
}

platforma::Poate<void> scriePornireaIntarziata(SC_HANDLE s) {
  SERVICE_DELAYED_AUTO_START_INFO d{TRUE};
  if (ChangeServiceConfig2W(s, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &d)) return {};
  const DWORD cod = GetLastError();
  // A system without delayed automatic start (Wine answers this way) keeps the plain
  // automatic start: the service still starts with the machine.
  if (cod == ERROR_INVALID_LEVEL) return {};
  return platforma::Esec(EroareApel("ChangeServiceConfig2W", cod));
}

platforma::Poate<ManerServiciu> creeaza(SC_HANDLE manager, const std::wstring& linie) {
  ManerServiciu s{CreateServiceW(manager, numeServiciu().c_str(), numeAfisat().c_str(),
                                 SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                 SERVICE_ERROR_NORMAL, linie.c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr)};
  if (!s) return platforma::Esec(EroareApel("CreateServiceW", GetLastError()));
  platforma::Poate<void> r = scrieDescrierea(s.get());
  if (r) r = scriePornireaIntarziata(s.get());
  if (!r) {
    // A service half set up would start with the wrong settings: take it away again.
    (void)DeleteService(s.get());
    return std::unexpected(r.error());
  }
  return s;
}

platforma::Poate<void> actualizeaza(SC_HANDLE s, const std::wstring& linie) {
  // Read first: a service whose settings cannot be read is not written to.
  if (auto c = CitesteConfig(s); !c) return std::unexpected(c.error());
  if (auto c = CitesteConfig2(s, SERVICE_CONFIG_DESCRIPTION); !c) return std::unexpected(c.error());
  // What is left as it is goes as "no change", so the account and its password stay untouched.
  if (!ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                            linie.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            numeAfisat().c_str())) {
    return platforma::Esec(EroareApel("ChangeServiceConfigW", GetLastError()));
  }
  if (auto r = scrieDescrierea(s); !r) return r;
  return scriePornireaIntarziata(s);
}

platforma::Poate<void> scrieRecuperarea(SC_HANDLE s) {
  SC_ACTION actiuni[] = {
      {SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 600000}};
  SERVICE_FAILURE_ACTIONSW f{};
  f.dwResetPeriod = 86400;
  f.cActions = 3;
  f.lpsaActions = actiuni;
  if (!ChangeServiceConfig2W(s, SERVICE_CONFIG_FAILURE_ACTIONS, &f)) {
    return platforma::Esec(EroareApel("ChangeServiceConfig2W", GetLastError()));
  }
  return {};
}

platforma::Poate<void> inregistreaza(
    SC_HANDLE manager, const std::function<platforma::Poate<std::string>()>& linieDeComanda) {
  const platforma::Poate<std::string> linie = linieDeComanda();
  if (!linie) return std::unexpected(linie.error());
  const std::wstring linieLata = platforma::Lat(*linie);

  auto gasit = deschideServiciul(manager);
  if (!gasit) return std::unexpected(gasit.error());
  ManerServiciu s;
  if (*gasit) {
    s = std::move(**gasit);
    if (auto r = actualizeaza(s.get(), linieLata); !r) return r;
  } else {
    auto nou = creeaza(manager, linieLata);
    if (!nou) return std::unexpected(nou.error());
    s = std::move(*nou);
  }
  if (auto r = scrieRecuperarea(s.get()); !r) return r;

  // A running service keeps running: a new command line takes effect at its next start.
  const platforma::Poate<DWORD> stare = stareaLui(s.get());
  if (stare && *stare == SERVICE_RUNNING) return {};
  // While the service manager is busy (at boot, or just after another change) it answers
  // "database locked" for a moment: try again for up to ten seconds.
  for (int incercare = 0;; ++incercare) {
    if (StartServiceW(s.get(), 0, nullptr)) return {};
    const DWORD cod = GetLastError();
    if (cod != ERROR_SERVICE_DATABASE_LOCKED || incercare == 50) {
      return platforma::Esec(EroareApel("StartServiceW", cod));
    }
    Sleep(200);
  }
}

platforma::Poate<void> opresteServiciul(SC_HANDLE manager) {
  auto gasit = deschideServiciul(manager);
  if (!gasit) return std::unexpected(gasit.error());
  if (!*gasit) return {};
  const SC_HANDLE s = (*gasit)->get();

  const platforma::Poate<DWORD> stare = stareaLui(s);
  if (!stare) return std::unexpected(stare.error());
  if (*stare == SERVICE_STOPPED) return {};
  if (*stare != SERVICE_STOP_PENDING) {
    SERVICE_STATUS st{};
    if (!ControlService(s, SERVICE_CONTROL_STOP, &st)) {
      const DWORD cod = GetLastError();
      if (cod != ERROR_SERVICE_NOT_ACTIVE)
        return platforma::Esec(EroareApel("ControlService", cod));
    }
  }

  const auto termen = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < termen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const platforma::Poate<DWORD> acum = stareaLui(s);
    if (!acum) return std::unexpected(acum.error());
    if (*acum == SERVICE_STOPPED) return {};
  }
  return platforma::Esec("serviciul vidovurodoreului nu s-a oprit în 30 de secunde");
}

platforma::Poate<void> sterge(SC_HANDLE manager) {
  if (auto r = opresteServiciul(manager); !r) return r;
  auto gasit = deschideServiciul(manager);
  if (!gasit) return std::unexpected(gasit.error());
  if (!*gasit) return {};
  if (!DeleteService((*gasit)->get())) {
    return platforma::Esec(EroareApel("DeleteService", GetLastError()));
  }
  return {};
}

}  // namespace

platforma::Poate<std::vector<BYTE>> CitesteConfig(SC_HANDLE s) {
  DWORD necesar = 0;
  std::vector<BYTE> buf;
  while (!QueryServiceConfigW(s, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data()),
                              static_cast<DWORD>(buf.size()), &necesar)) {
    const DWORD cod = GetLastError();
    if (cod != ERROR_INSUFFICIENT_BUFFER || necesar <= buf.size()) {
      return platforma::Esec(EroareApel("QueryServiceConfigW", cod));
    }
    buf.resize(necesar);
  }
  return buf;
}

platforma::Poate<std::vector<BYTE>> CitesteConfig2(SC_HANDLE s, DWORD nivel) {
  DWORD necesar = 0;
  std::vector<BYTE> buf;
  while (!QueryServiceConfig2W(s, nivel, buf.data(), static_cast<DWORD>(buf.size()), &necesar)) {
    const DWORD cod = GetLastError();
    if (cod != ERROR_INSUFFICIENT_BUFFER || necesar <= buf.size()) {
      return platforma::Esec(EroareApel("QueryServiceConfig2W", cod));
    }
    buf.resize(necesar);
  }
  return buf;
}

platforma::Poate<void> instaleazaServiciulCu(
    const std::vector<std::string>& cuvinte,
    const std::function<platforma::Poate<std::string>()>& linieDeComanda) {
  const platforma::Poate<ManerServiciu> manager = deschideManagerul();
  if (!manager) return std::unexpected(manager.error());
  const std::string cuvant = cuvinte.empty() ? "" : cuvinte.front();
  if (cuvant == "instaleaza") return inregistreaza(manager->get(), linieDeComanda);
  if (cuvant == "opreste") return opresteServiciul(manager->get());
  if (cuvant == "sterge") return sterge(manager->get());
  return platforma::Esec("comandă necunoscută: " + cuvant);
}

}  // namespace vidovurodore
