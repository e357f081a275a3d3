// The session lock on Windows: a named mutex in the session-local namespace, used only
// for its existence.
#include <windows.h>

#include "actualizare/fereastra/lacat_sesiune.h"

namespace actualizare::fereastra {

struct LacatSesiune::Maner {
  HANDLE h = nullptr;
  ~Maner() {
    if (h != nullptr) CloseHandle(h);
  }
};

LacatSesiune::LacatSesiune(Stare s, std::unique_ptr<Maner> m) : stare_(s), maner_(std::move(m)) {}
LacatSesiune::LacatSesiune(LacatSesiune&&) noexcept = default;
LacatSesiune& LacatSesiune::operator=(LacatSesiune&&) noexcept = default;
LacatSesiune::~LacatSesiune() = default;

LacatSesiune LacatSesiune::Ia() {
  auto m = std::make_unique<Maner>();
  m->h = CreateMutexW(nullptr, FALSE, L"Local\\TolvaneVadedarFereastraActualizare");
  if (m->h == nullptr) return LacatSesiune(Stare::Indisponibil, nullptr);
  const bool exista = GetLastError() == ERROR_ALREADY_EXISTS;
  return LacatSesiune(exista ? Stare::Ocupat : Stare::Luat, std::move(m));
}

}  // namespace actualizare::fereastra
