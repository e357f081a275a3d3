// Who listens on a loopback port, from the TCP tables with owner process ids and the owners'
// image paths.
#include <winsock2.h>
#include <ws2ipdef.h>
// After winsock2.h:
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "cmd/vidovurodore/os/ascultator.h"
#include "cmd/vidovurodore/os/instantaneu_windows.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore {
namespace {

using platforma::Eroare;
using platforma::Esec;
using platforma::Poate;

// The listening sockets of one address family, the buffer grown until the table fits.
Poate<std::vector<unsigned char>> tabelul(ULONG familie) {
  std::vector<unsigned char> buf(16384);
  for (int incercare = 0; incercare < 8; ++incercare) {
    DWORD marime = static_cast<DWORD>(buf.size());
    const DWORD r =
        GetExtendedTcpTable(buf.data(), &marime, FALSE, familie, TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (r == NO_ERROR) return buf;
    // A machine without IPv6 has no such table: nothing listens there.
    if (r == ERROR_NOT_SUPPORTED && familie == AF_INET6) return std::vector<unsigned char>{};
    if (r != ERROR_INSUFFICIENT_BUFFER) {
      return Esec(Eroare::Inveleste("GetExtendedTcpTable: ", platforma::EroareWindows(r)));
    }
    buf.resize(static_cast<std::size_t>(marime) + 4096);
  }
  return Esec("GetExtendedTcpTable: tabelul crește mereu");
}

// A port as the tables hold it: network byte order in the low 16 bits.
std::uint16_t portulDin(DWORD d) {
  return static_cast<std::uint16_t>(((d & 0xFF) << 8) | ((d >> 8) & 0xFF));
}

bool ascultaPeBucla(const MIB_TCPROW_OWNER_PID& r, std::uint16_t port) {
  // The address in network byte order: 127.0.0.1 reads as 0x0100007F here, any address as 0.
  return portulDin(r.dwLocalPort) == port && (r.dwLocalAddr == 0x0100007F || r.dwLocalAddr == 0);
}

bool ascultaPeBucla(const MIB_TCP6ROW_OWNER_PID& r, std::uint16_t port) {
  static constexpr unsigned char kOricare[16] = {};
  static constexpr unsigned char kMapat[16] = {0, 0, 0,    0,    0,   0, 0, 0,
                                               0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
  return portulDin(r.dwLocalPort) == port && (std::memcmp(r.ucLocalAddr, kOricare, 16) == 0 ||
                                              std::memcmp(r.ucLocalAddr, kMapat, 16) == 0);
}

template <class Tabel>
Poate<void> adaugaDetinatorii(ULONG familie, std::uint16_t port, std::set<DWORD>& pids) {
  auto buf = tabelul(familie);
  if (!buf) return Esec(buf.error());
  if (buf->empty()) return {};
  const auto* t = reinterpret_cast<const Tabel*>(buf->data());
  for (DWORD i = 0; i < t->dwNumEntries; ++i) {
    if (ascultaPeBucla(t->table[i], port)) pids.insert(t->table[i].dwOwningPid);
  }
  return {};
}

// Wine's ntdll exports its version; Windows' does not.
bool subWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring caleaIntreaga(const std::string& cale) {
  const std::wstring w = platforma::Lat(cale);
  const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring r(n, L'\0');
  const DWORD scris = GetFullPathNameW(w.c_str(), n, r.data(), nullptr);
  if (scris == 0 || scris >= n) return w;
  r.resize(scris);
  return r;
}

}  // namespace

Poate<Ascultatori> ascultatoriiPortului(std::uint16_t port) {
  std::set<DWORD> pids;
  if (auto r = adaugaDetinatorii<MIB_TCPTABLE_OWNER_PID>(AF_INET, port, pids); !r) {
    return Esec(r.error());
  }
  if (auto r = adaugaDetinatorii<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, port, pids); !r) {
    return Esec(r.error());
  }
  Ascultatori a;
  for (const DWORD pid : pids) {
    // No process of Windows' own has id 0; Wine gives it to every socket, naming no owner.
    if (pid == 0 && subWine()) {
      a.nenumiti = true;
      continue;
    }
    auto cale = windows::ImagineaProcesului(pid);
    if (!cale) return Esec(cale.error());
    a.exe.push_back(std::move(*cale));
  }
  return a;
}

bool ruleazaExecutabilul(const std::string& exe) {
  bool gasit = false;
  (void)windows::PentruFiecareProces([&](const PROCESSENTRY32W& p) {
    if (gasit) return;
    const auto cale = windows::ImagineaProcesului(p.th32ProcessID);
    gasit = cale && aceeasiCale(*cale, exe);
  });
  return gasit;
}

bool aceeasiCale(const std::string& a, const std::string& b) {
  const std::wstring wa = caleaIntreaga(a), wb = caleaIntreaga(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace vidovurodore
