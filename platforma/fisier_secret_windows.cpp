// A new owner-only file on Windows: CREATE_NEW for the side file, a move that never replaces.
#include <windows.h>

#include <memory>

#include "platforma/eroare_windows.h"
#include "platforma/fisier_atomic.h"
#include "platforma/maner_fisier_windows.h"
#include "platforma/text_windows.h"

namespace platforma {

namespace {

Eroare EroareDe(const std::string& operatie, const std::string& cale) {
  return Eroare::Inveleste(operatie + " " + cale + ": ", EroareWindows(GetLastError()));
}

}  // namespace

Poate<void> ScrieSecretNou(const std::string& cale, std::string_view continut) {
  const std::string temporar = CaleTemporara(cale);
  const std::wstring temporarLat = Lat(temporar);
  // The side file of a run that was cut short holds nothing anyone waits for.
  DeleteFileW(temporarLat.c_str());
  Poate<void> r = [&]() -> Poate<void> {
    HANDLE brut = CreateFileW(temporarLat.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (brut == INVALID_HANDLE_VALUE) return Esec(EroareDe("open", temporar));
    ManerFisier h(brut);
    while (!continut.empty()) {
      const DWORD bucata = continut.size() > 1u << 20 ? 1u << 20 : DWORD(continut.size());
      DWORD scris = 0;
      if (!WriteFile(h.get(), continut.data(), bucata, &scris, nullptr)) {
        return Esec(EroareDe("write", temporar));
      }
      continut.remove_prefix(scris);
    }
    if (!FlushFileBuffers(h.get())) return Esec(EroareDe("flush", temporar));
    h.reset();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (!MoveFileExW(temporarLat.c_str(), Lat(cale).c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD cod = GetLastError();
      if (cod == ERROR_ALREADY_EXISTS || cod == ERROR_FILE_EXISTS) {
        return Esec("fișierul " + cale + " există deja");
      }
      SetLastError(cod);
      return Esec(EroareDe("rename " + temporar, cale));
    }
    return {};
  }();
  if (!r) DeleteFileW(temporarLat.c_str());
  return r;
}

}  // namespace platforma
