// The fake agent as a listener under Windows: a process with the port in its environment.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <algorithm>

#include "cmd/vidovurodore/ciclu/ascultator_test.h"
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
  // The build names it by its host path; Wine shows the host's root as drive Z:.
  std::string cale = VIDOVURODORE_AGENT_FALS;
  if (!cale.starts_with("/")) return cale;
  std::replace(cale.begin(), cale.end(), '/', '\\');
  return "Z:" + cale;
}

std::unique_ptr<ProcesAscultator> PornesteAscultator(const std::string& exe, int port) {
  // The child takes this process's environment, with the port set for the time of the start.
  SetEnvironmentVariableW(L"NUBRISK_PORT", std::to_wstring(port).c_str());
  std::wstring linie = L"\"" + platforma::Lat(exe) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(platforma::Lat(exe).c_str(), linie.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  const DWORD cod = GetLastError();
  SetEnvironmentVariableW(L"NUBRISK_PORT", nullptr);
  EXPECT_TRUE(ok) << exe << ": " << cod;
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return std::make_unique<ProcesWindows>(pi.hProcess);
}

}  // namespace vidovurodore::test
