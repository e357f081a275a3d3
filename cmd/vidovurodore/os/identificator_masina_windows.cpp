// The machine's identifier: MachineGuid.
#include <windows.h>

#include "cmd/vidovurodore/os/identificator_masina.h"
#include "platforma/text_windows.h"

namespace vidovurodore {

std::string IdentificatorMasina() {
  // A GUID in braces-free text is 36 characters; the room is generous. RegGetValueW opens and
  // closes the key itself, and with RRF_RT_REG_SZ it ends the text with its terminator.
  wchar_t valoare[128] = {};
  DWORD octeti = sizeof valoare;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, valoare,
                   &octeti) != ERROR_SUCCESS) {
    return "";
  }
  return platforma::Ingust(valoare);
}

std::string NumeCalculator() {
  wchar_t nume[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD lungime = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(nume, &lungime)) return "";
  return platforma::Ingust(std::wstring_view(nume, lungime));
}

}  // namespace vidovurodore
