// Programs that Windows tests start as copies of themselves, and their end.
#include "tests/suport/programe_windows.h"

#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <filesystem>

#include "platforma/fisiere.h"
#include "platforma/text_windows.h"

namespace suport {

void CopiazaAcestProgram(const std::string& cale) {
  std::wstring eu(32768, L'\0');
  eu.resize(GetModuleFileNameW(nullptr, eu.data(), static_cast<DWORD>(eu.size())));
  std::filesystem::create_directories(platforma::CaleDin(cale).parent_path());
  ASSERT_TRUE(CopyFileW(eu.c_str(), platforma::Lat(cale).c_str(), FALSE)) << cale;
}

bool OmoaraDupaNume(const std::wstring& nume) {
  bool gasit = false;
  HANDLE instantaneu = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (instantaneu == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W intrare{};
  intrare.dwSize = sizeof intrare;
  for (BOOL ok = Process32FirstW(instantaneu, &intrare); ok;
       ok = Process32NextW(instantaneu, &intrare)) {
    if (_wcsicmp(intrare.szExeFile, nume.c_str()) != 0) continue;
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, intrare.th32ProcessID)) {
      gasit = TerminateProcess(h, 1) != FALSE || gasit;
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
  }
  CloseHandle(instantaneu);
  return gasit;
}

}  // namespace suport
