// Reading security descriptors and the Administrators group for the folder checks.
//
// Who is trusted does not depend on memberships: an administrator's own account keeps its user SID
// enabled in the unelevated token UAC gives it, and a group made in Administrators is not turned
// deny-only, so trusting either would let whatever runs unelevated in that session change what the
// system account runs (judecata_drepturi.h holds the list).
#include "cmd/vidovurodore/os/descriptor_windows.h"

#include <sddl.h>

#include <memory>
#include <vector>

#include "cmd/vidovurodore/os/utilizator_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"

namespace vidovurodore::windows {
namespace {

struct EliberareLocala {
  void operator()(void* p) const { LocalFree(p); }
};
using Local = std::unique_ptr<void, EliberareLocala>;

// The SID an entry names, wherever its type puts it; empty for a type whose layout is not read.
std::string SidulIntrarii(const ACE_HEADER* antet) {
  const auto* octeti = reinterpret_cast<const BYTE*>(antet);
  std::size_t la = 0;
  switch (antet->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      la = offsetof(ACCESS_ALLOWED_ACE, SidStart);
      break;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: {
      const auto* o = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(antet);
      la = offsetof(ACCESS_ALLOWED_OBJECT_ACE, ObjectType);
      if (o->Flags & ACE_OBJECT_TYPE_PRESENT) la += sizeof(GUID);
      if (o->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) la += sizeof(GUID);
      break;
    }
    default:
      return "";
  }
  // The SID must lie inside the entry.
  if (la + offsetof(SID, SubAuthority) > antet->AceSize) return "";
  const auto sid = const_cast<BYTE*>(octeti + la);
  const auto* s = reinterpret_cast<const SID*>(sid);
  if (la + offsetof(SID, SubAuthority) + s->SubAuthorityCount * sizeof(DWORD) > antet->AceSize ||
      !IsValidSid(sid)) {
    return "";
  }
  return TextSid(sid);
}

}  // namespace

std::string TextSid(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  const Local pastrat(text);
  return platforma::Ingust(text);
}

DescriptorAcces DescriptorDin(PSECURITY_DESCRIPTOR sd) {
  DescriptorAcces d;
  PSID proprietar = nullptr;
  BOOL implicit = FALSE;
  if (GetSecurityDescriptorOwner(sd, &proprietar, &implicit) && proprietar != nullptr) {
    d.proprietar = TextSid(proprietar);
  }
  BOOL prezenta = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd, &prezenta, &dacl, &implicit) || !prezenta || !dacl) {
    return d;
  }
  d.areLista = true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      // An entry that cannot be read is judged as one of an unread type.
      d.intrari.push_back({.tip = 0xFF, .steaguri = 0, .masca = 0, .cine = ""});
      continue;
    }
    const auto* antet = static_cast<const ACE_HEADER*>(ace);
    // Every access entry keeps its rights right after the header.
    const ACCESS_MASK masca = static_cast<const ACCESS_ALLOWED_ACE*>(ace)->Mask;
    d.intrari.push_back({.tip = antet->AceType,
                         .steaguri = antet->AceFlags,
                         .masca = masca,
                         .cine = SidulIntrarii(antet)});
  }
  return d;
}

platforma::Poate<DescriptorAcces> DescriptorDinSddl(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                            nullptr)) {
    return platforma::Esec(platforma::EroareWindows(GetLastError()));
  }
  const Local pastrat(sd);
  return DescriptorDin(sd);
}

Increderea IncredereaMasinii() {
  Increderea i;
  // Wine runs everything as one account and shows it as the owner of every file of its Unix user:
  // there, and only there, that account stands for the owners Wine does not keep.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return i;
  std::vector<BYTE> eu = UtilizatorulMeu();
  if (!eu.empty()) i.proprietarulLuiWine = TextSid(eu.data());
  return i;
}

}  // namespace vidovurodore::windows
