// Access rules and links for the tests under Wine.
#include "tests/suport/drepturi_windows.h"

#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platforma/text_windows.h"

namespace suport {
namespace {

struct EliberareLocala {
  void operator()(void* p) const { LocalFree(p); }
};
using Local = std::unique_ptr<void, EliberareLocala>;

constexpr const wchar_t* kOameni[] = {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11", L"S-1-5-4",
                                      L"S-1-5-32-546"};

// Each allowing entry of ordinary users that applies to `cale`, by SID text and rights.
template <class F>
std::string PentruOameni(const std::string& cale, F f) {
  const HANDLE h =
      CreateFileW(platforma::Lat(cale).c_str(), READ_CONTROL, 7, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "open: " + std::to_string(GetLastError());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD r = GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &sd);
  CloseHandle(h);
  const Local pastrat(sd);
  if (r != ERROR_SUCCESS) return "GetSecurityInfo: " + std::to_string(r);
  if (dacl == nullptr) return "fără listă de acces: oricine poate orice";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* antet = static_cast<const ACE_HEADER*>(ace);
    if (antet->AceType != ACCESS_ALLOWED_ACE_TYPE || (antet->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* permis = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(const_cast<DWORD*>(&permis->SidStart), &text)) continue;
    const Local textPastrat(text);
    for (const wchar_t* om : kOameni) {
      if (std::wstring(text) == om) f(platforma::Ingust(text), permis->Mask);
    }
  }
  return "";
}

}  // namespace

std::string CeScriuOamenii(const std::string& cale) {
  std::string gasit;
  const std::string eroare = PentruOameni(cale, [&](const std::string& sid, ACCESS_MASK m) {
    if (m & kDrepturiScriere) gasit += sid + " are 0x" + std::to_string(m) + "; ";
  });
  return eroare.empty() ? gasit : eroare;
}

unsigned long CePotOamenii(const std::string& cale) {
  unsigned long toate = 0;
  PentruOameni(cale, [&](const std::string&, ACCESS_MASK m) { toate |= m; });
  return toate;
}

void DaTuturor(const std::string& cale) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                            &sd, nullptr)) {
    return;
  }
  const Local pastrat(sd);
  BOOL are = FALSE, implicit = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(sd, &are, &dacl, &implicit);
  SetNamedSecurityInfoW(platforma::Lat(cale).data(), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, dacl, nullptr);
}

namespace {

// A Unix program run through Wine, which starts ELF programs like any other; false when
// there is no Wine to do it.
bool RuleazaUnix(const wchar_t* program, std::wstring linie) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program, linie.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// The Unix path of a Windows path under Wine; empty elsewhere.
std::wstring CaleUnix(const std::string& cale) {
  using Functie = char*(CDECL*)(LPCWSTR);
  const auto f = reinterpret_cast<Functie>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (f == nullptr) return L"";
  char* unix = f(platforma::Lat(cale).c_str());
  const std::wstring r = platforma::Lat(unix ? unix : "");
  HeapFree(GetProcessHeap(), 0, unix);
  return r;
}

bool ELegatura(const std::string& cale) {
  const DWORD atribute = GetFileAttributesW(platforma::Lat(cale).c_str());
  return atribute != INVALID_FILE_ATTRIBUTES && (atribute & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Whether `cale` is (`da`) or is not a link within 10 s: Wine signals a Unix program's handle
// before the program is done.
bool AjungeLegatura(const std::string& cale, bool da) {
  for (int i = 0; i < 500; ++i) {
    if (ELegatura(cale) == da) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

Legatura::Legatura(const std::string& tinta, std::string legatura)
    : legatura_(std::move(legatura)) {
  const std::wstring tintaLat = platforma::Lat(tinta);
  const std::wstring legaturaLat = platforma::Lat(legatura_);
  // A junction, as Windows makes one: an empty folder with a mount point's reparse data.
  if (CreateDirectoryW(legaturaLat.c_str(), nullptr)) {
    const HANDLE h =
        CreateFileW(legaturaLat.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const std::wstring nt = L"\\??\\" + tintaLat;
    struct {
      DWORD tag;
      WORD lungime, rezervat, inceput, octeti, inceputTiparit, octetiTiparit;
      WCHAR cale[1024];
    } date{};
    date.tag = IO_REPARSE_TAG_MOUNT_POINT;
    date.octeti = static_cast<WORD>(nt.size() * 2);
    date.inceputTiparit = static_cast<WORD>(date.octeti + 2);
    date.octetiTiparit = static_cast<WORD>(tintaLat.size() * 2);
    std::memcpy(date.cale, nt.c_str(), date.octeti);
    std::memcpy(reinterpret_cast<char*>(date.cale) + date.inceputTiparit, tintaLat.c_str(),
                date.octetiTiparit);
    date.lungime = static_cast<WORD>(8 + date.inceputTiparit + date.octetiTiparit + 2);
    DWORD n = 0;
    facuta_ =
        h != INVALID_HANDLE_VALUE && DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &date,
                                                     8 + date.lungime, nullptr, 0, &n, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (facuta_) return;
    RemoveDirectoryW(legaturaLat.c_str());
  }
  // Wine: a Unix symbolic link by ln, relative, as Wine shows those as junctions.
  const std::wstring t = CaleUnix(tinta), l = CaleUnix(legatura_);
  if (t.empty() || l.empty()) return;
  facuta_ = RuleazaUnix(L"Z:\\bin\\ln", L"ln -s -r \"" + t + L"\" \"" + l + L"\"") &&
            AjungeLegatura(legatura_, true);
}

Legatura::~Legatura() {
  if (!ELegatura(legatura_)) return;
  if (RemoveDirectoryW(platforma::Lat(legatura_).c_str()) || !ELegatura(legatura_)) return;
  const std::wstring l = CaleUnix(legatura_);
  if (!l.empty() && RuleazaUnix(L"Z:\\bin\\rm", L"rm -f \"" + l + L"\"")) {
    AjungeLegatura(legatura_, false);
  }
}

unsigned long PornesteCuTokenLimitat(const std::string& exe, const std::string& argumente) {
  HANDLE eu = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &eu)) return 0;
  TOKEN_LINKED_TOKEN legat{};
  DWORD n = 0;
  const bool are = GetTokenInformation(eu, TokenLinkedToken, &legat, sizeof legat, &n);
  CloseHandle(eu);
  if (!are) return 0;
  std::wstring linie = L"\"" + platforma::Lat(exe) + L"\" " + platforma::Lat(argumente);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const bool pornit =
      CreateProcessAsUserW(legat.LinkedToken, platforma::Lat(exe).c_str(), linie.data(), nullptr,
                           nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(legat.LinkedToken);
  if (!pornit) return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

}  // namespace suport
