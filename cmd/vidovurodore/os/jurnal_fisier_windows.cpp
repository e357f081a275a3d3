// The log file's append handle on Windows: a HANDLE opened with FILE_APPEND_DATA only.
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

namespace {
HANDLE Maner(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}
void Inchide(std::intptr_t h) {
  if (Maner(h) != INVALID_HANDLE_VALUE) CloseHandle(Maner(h));
}
platforma::Eroare EroareWin(std::string_view op, std::string_view cale) {
  const auto ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
  return platforma::EroareFisier(op, cale, ec);
}
}  // namespace

platforma::Poate<FisierAdaugare> FisierAdaugare::Deschide(const std::string& cale) {
  // FILE_APPEND_DATA alone makes every WriteFile an append at the current end, and
  // the sharing lets another updater process append, rename or delete meanwhile.
  const HANDLE h = CreateFileW(platforma::Lat(cale).c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return platforma::Esec(EroareWin("open", cale));
  return FisierAdaugare(reinterpret_cast<std::intptr_t>(h));
}

FisierAdaugare::~FisierAdaugare() {
  Inchide(h_);
}

FisierAdaugare::FisierAdaugare(FisierAdaugare&& alt) noexcept : h_(alt.h_) {
  alt.h_ = -1;
}

FisierAdaugare& FisierAdaugare::operator=(FisierAdaugare&& alt) noexcept {
  if (this != &alt) {
    Inchide(h_);
    h_ = alt.h_;
    alt.h_ = -1;
  }
  return *this;
}

std::int64_t FisierAdaugare::marime() const {
  LARGE_INTEGER m{};
  if (!GetFileSizeEx(Maner(h_), &m)) return 0;
  return static_cast<std::int64_t>(m.QuadPart);
}

platforma::Poate<std::size_t> FisierAdaugare::adauga(std::string_view p) {
  std::size_t scris = 0;
  while (scris < p.size()) {
    const DWORD cat = static_cast<DWORD>(std::min<std::size_t>(p.size() - scris, 1u << 30));
    DWORD r = 0;
    if (!WriteFile(Maner(h_), p.data() + scris, cat, &r, nullptr)) {
      return platforma::Esec(EroareWin("write", "vidovurodore.log"));
    }
    if (r == 0) break;
    scris += r;
  }
  return scris;
}

}  // namespace vidovurodore
