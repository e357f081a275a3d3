// The fake agent as a listener under Windows: a process told to pick its port, its output in a
// file.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "cmd/vidovurodore/mediu/ascultator_test.h"
#include "cmd/vidovurodore/os/copil_windows.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore::test {
namespace {

class ProcesWindows final : public ProcesAscultator {
 public:
  explicit ProcesWindows(HANDLE h) : h_(h) {}
  ~ProcesWindows() override {
    TerminateProcess(h_.get(), 1);
    WaitForSingleObject(h_.get(), 10000);
  }

 private:
  Maner h_;
};

}  // namespace

std::string AgentulFals() {
  // The kit names its own copy; else the build names it by its host path, which Wine shows
  // under drive Z:.
  if (const char* dinTrusa = std::getenv("VIDOVURODORE_AGENT_FALS"); dinTrusa != nullptr) {
    return dinTrusa;
  }
  std::string cale = VIDOVURODORE_AGENT_FALS;
  if (!cale.starts_with("/")) return cale;
  std::replace(cale.begin(), cale.end(), '/', '\\');
  return "Z:" + cale;
}

std::unique_ptr<ProcesAscultator> PornesteCuIesirea(const std::string& exe,
                                                    const std::string& iesire) {
  // The child's output, inheritable; no other handle of this process goes with it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  const Maner fisier(CreateFileW(platforma::Lat(iesire).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(fisier) << iesire << ": " << GetLastError();
  if (!fisier) return nullptr;
  auto atribute = windows::ListaAtribute::Creeaza(1);
  EXPECT_TRUE(atribute) << atribute.error().text();
  if (!atribute) return nullptr;
  HANDLE mostenit = fisier.get();
  if (!UpdateProcThreadAttribute((*atribute)->get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 &mostenit, sizeof mostenit, nullptr, nullptr)) {
    ADD_FAILURE() << "UpdateProcThreadAttribute: " << GetLastError();
    return nullptr;
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdOutput = mostenit;
  si.StartupInfo.hStdError = mostenit;
  si.lpAttributeList = (*atribute)->get();
  // The child takes this process's environment, with the port set for the time of the start.
  SetEnvironmentVariableW(L"NUBRISK_PORT", L"0");
  std::wstring linie = L"\"" + platforma::Lat(exe) + L"\"";
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(platforma::Lat(exe).c_str(), linie.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                 &si.StartupInfo, &pi);
  const DWORD cod = GetLastError();
  SetEnvironmentVariableW(L"NUBRISK_PORT", nullptr);
  EXPECT_TRUE(ok) << exe << ": " << cod;
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return std::make_unique<ProcesWindows>(pi.hProcess);
}

}  // namespace vidovurodore::test
