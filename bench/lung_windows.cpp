// The long run's counts from the process's own handle, GUI and memory figures; the program's
// own publisher check (Wine does not look at the chain, so the test authority needs no trust).
#include <windows.h>
// After windows.h:
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

#include "bench/lung.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "platforma/fisiere.h"
#include "tests/suport/nginx_tls.h"

namespace bench::lung {

namespace {

// This process's entries in the system's handle table. Wine answers GetProcessHandleCount with 0
// (and GetGuiResources too): this is the count it keeps.
long long ManereDinTabel() {
  struct Intrare {
    ULONG pid;
    BYTE tip;
    BYTE flags;
    USHORT maner;
    PVOID obiect;
    ACCESS_MASK acces;
  };
  struct Tabel {
    ULONG numar;
    Intrare intrari[1];
  };
  constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
  constexpr NTSTATUS kPreaMic = static_cast<NTSTATUS>(0xC0000004);  // STATUS_INFO_LENGTH_MISMATCH
  std::vector<char> buf(1 << 20);
  for (int i = 0; i < 8; ++i) {
    ULONG lungime = 0;
    const NTSTATUS st = NtQuerySystemInformation(kSystemHandleInformation, buf.data(),
                                                 static_cast<ULONG>(buf.size()), &lungime);
    if (st == kPreaMic) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (st != 0) return -1;
    const auto* t = reinterpret_cast<const Tabel*>(buf.data());
    long long n = 0;
    for (ULONG j = 0; j < t->numar; ++j) n += t->intrari[j].pid == GetCurrentProcessId();
    return n;
  }
  return -1;
}

long long Fire() {
  const vidovurodore::Maner instantaneu(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!instantaneu) return -1;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  long long n = 0;
  for (BOOL ok = Thread32First(instantaneu.get(), &t); ok;
       ok = Thread32Next(instantaneu.get(), &t)) {
    n += t.th32OwnerProcessID == GetCurrentProcessId();
  }
  return n;
}

}  // namespace

std::map<std::string, long long> Numaratori() {
  // Counted before the thread snapshot opens a handle of its own.
  DWORD manere = 0;
  const long long numarManere = GetProcessHandleCount(GetCurrentProcess(), &manere) ? manere : -1;
  const long long dinTabel = ManereDinTabel();
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m),
                       sizeof m);
  // Private bytes: the commit charge, which Windows gives as both PrivateUsage and PagefileUsage;
  // Wine fills only the second.
  return {{"manere", numarManere},
          {"manere_tabel", dinTabel},
          {"gdi", GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)},
          {"user", GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)},
          {"fire", Fire()},
          {"privat_kib", static_cast<long long>(m.PagefileUsage / 1024)}};
}

std::string Build() {
  return "Windows build under Wine";
}

std::string FolderulProgramelor(const std::string&) {
  return platforma::VariabilaMediu("ProgramFiles");
}

vidovurodore::FunctieSemnatura Semnatura(const std::string& certificatCa) {
  // The system's check trusts a chain only up to a root in the machine's Root store: the test
  // authority is there while the loop runs.
  static const suport::IncredereTls incredere(certificatCa);
  return vidovurodore::verificaSemnaturaOS;
}

}  // namespace bench::lung
