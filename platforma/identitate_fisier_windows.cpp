// A file's identity from the information of a handle opened for its attributes only.
#include <windows.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "platforma/fisiere.h"
#include "platforma/identitate_fisier.h"
#include "platforma/maner_fisier_windows.h"
#include "platforma/text_windows.h"

namespace platforma {

namespace {

Eroare EroareDe(const char* operatie, const std::string& cale) {
  return EroareFisier(operatie, cale,
                      std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

Poate<IdentitateFisier> IdentitateaFisierului(const std::string& cale) {
  // Attributes only, every sharing mode: the look never stands in the way of a writer, a
  // rename or a removal of the file.
  const HANDLE h = CreateFileW(Lat(cale).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Esec(EroareDe("open", cale));
  const ManerFisier f(h);
  // The 128-bit file ID: the 64-bit index of older calls is not unique on ReFS.
  FILE_ID_INFO fid{};
  FILE_BASIC_INFO baza{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(h, FileIdInfo, &fid, sizeof fid) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &baza, sizeof baza) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    return Esec(EroareDe("GetFileInformationByHandleEx", cale));
  }
  IdentitateFisier id;
  id.volum = fid.VolumeSerialNumber;
  static_assert(sizeof fid.FileId == 2 * sizeof(std::uint64_t));
  std::memcpy(&id.idJos, fid.FileId.Identifier, sizeof id.idJos);
  std::memcpy(&id.idSus, fid.FileId.Identifier + sizeof id.idJos, sizeof id.idSus);
  id.octeti = standard.EndOfFile.QuadPart;
  id.scrisLa = baza.LastWriteTime.QuadPart;
  id.schimbatLa = baza.ChangeTime.QuadPart;
  return id;
}

}  // namespace platforma
