// The fake agent on Windows: its folder and session from the system, the named stop events.
#include <windows.h>

#include <array>
#include <iostream>

#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/e2e/agent_fals.h"

namespace agent_fals {

namespace {

// The two stop events, held for the life of the process.
std::array<HANDLE, 2> evenimente{nullptr, nullptr};

}  // namespace

std::string FolderulPropriu() {
  std::wstring cale(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, cale.data(), static_cast<DWORD>(cale.size()));
  cale.resize(n);
  return platforma::DirectorulLui(platforma::Ingust(cale));
}

std::string Sesiunea() {
  DWORD sesiune = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &sesiune);
  return std::to_string(sesiune);
}

void PregatesteOprirea() {
  // Auto-reset: one signal stops one copy, and a copy started later does not find
  // an event left set.
  const std::string nume[] = {"Global\\TolvaneVadedarOprire-" + Sesiunea(),
                              "Global\\TolvaneVadedarOprire"};
  for (std::size_t i = 0; i < evenimente.size(); ++i) {
    evenimente[i] = CreateEventW(nullptr, FALSE, FALSE, platforma::Lat(nume[i]).c_str());
    if (evenimente[i] == nullptr) {
      std::cerr << "[agent] evenimentul " << nume[i] << " nu se poate crea: " << GetLastError()
                << "\n";
    }
  }
}

bool AsteaptaOprirea(std::chrono::milliseconds limita) {
  std::array<HANDLE, 2> valide{};
  DWORD n = 0;
  for (HANDLE e : evenimente) {
    if (e != nullptr) valide[n++] = e;
  }
  const DWORD ms = static_cast<DWORD>(limita.count());
  if (n == 0) {
    Sleep(ms);
    return false;
  }
  const DWORD r = WaitForMultipleObjects(n, valide.data(), FALSE, ms);
  return r < WAIT_OBJECT_0 + n;
}

}  // namespace agent_fals
