// Reading security descriptors and the Administrators group for the folder checks.
//
// What real Windows does, which Wine does not show: NetLocalGroupGetMembers lists the group's
// direct members (local users, domain users and domain groups), and NetUserGetLocalGroups with
// LG_INCLUDE_INDIRECT the local groups a user reaches through a domain group; a domain account
// while no domain controller answers cannot be named by LookupAccountSid (ERROR_NONE_MAPPED or
// ERROR_TRUSTED_RELATIONSHIP_FAILURE), and is then neither trusted nor refused in silence.
#include "cmd/vidovurodore/os/descriptor_windows.h"

#include <lm.h>
#include <sddl.h>

#include <map>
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

struct EliberareNet {
  void operator()(void* p) const { NetApiBufferFree(p); }
};
using BufferNet = std::unique_ptr<void, EliberareNet>;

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

std::string NumeDe(PSID sid, SID_NAME_USE* fel, DWORD* cod) {
  wchar_t nume[256];
  wchar_t domeniu[256];
  DWORD n = 256;
  DWORD m = 256;
  if (!LookupAccountSidW(nullptr, sid, nume, &n, domeniu, &m, fel)) {
    *cod = GetLastError();
    return "";
  }
  *cod = 0;
  return platforma::Ingust(domeniu[0] ? std::wstring(domeniu) + L"\\" + nume : nume);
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

Apartenenta InAdministratori(const std::string& text) {
  PSID s = nullptr;
  if (!ConvertStringSidToSidW(platforma::Lat(text).c_str(), &s)) return Apartenenta::Necunoscut;
  const Local sid(s);
  SID_NAME_USE fel{};
  DWORD cod = 0;
  const std::string cont = NumeDe(s, &fel, &cod);
  if (cont.empty()) return Apartenenta::Necunoscut;
  BYTE administratori[SECURITY_MAX_SID_SIZE];
  DWORD n = sizeof administratori;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administratori, &n)) {
    return Apartenenta::Necunoscut;
  }
  SID_NAME_USE felGrup{};
  wchar_t grup[256];
  wchar_t domeniu[256];
  DWORD g = 256;
  DWORD m = 256;
  if (!LookupAccountSidW(nullptr, administratori, grup, &g, domeniu, &m, &felGrup)) {
    return Apartenenta::Necunoscut;
  }
  // The group's own members: local and domain users, domain groups.
  LPBYTE buf = nullptr;
  DWORD citite = 0;
  DWORD total = 0;
  if (NetLocalGroupGetMembers(nullptr, grup, 0, &buf, MAX_PREFERRED_LENGTH, &citite, &total,
                              nullptr) == NERR_Success) {
    const BufferNet membri(buf);
    const auto* m0 = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_0*>(buf);
    for (DWORD i = 0; i < citite; ++i) {
      if (EqualSid(m0[i].lgrmi0_sid, s)) return Apartenenta::Da;
    }
  }
  if (fel != SidTypeUser) return Apartenenta::Nu;
  // A user in it through a domain group.
  buf = nullptr;
  if (NetUserGetLocalGroups(nullptr, platforma::Lat(cont).c_str(), 0, LG_INCLUDE_INDIRECT, &buf,
                            MAX_PREFERRED_LENGTH, &citite, &total) != NERR_Success) {
    return Apartenenta::Nu;
  }
  const BufferNet grupuri(buf);
  const auto* u0 = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buf);
  for (DWORD i = 0; i < citite; ++i) {
    if (CompareStringOrdinal(u0[i].lgrui0_name, -1, grup, -1, TRUE) == CSTR_EQUAL) {
      return Apartenenta::Da;
    }
  }
  return Apartenenta::Nu;
}

Increderea IncredereaMasinii() {
  Increderea i;
  std::vector<BYTE> eu = UtilizatorulMeu();
  if (!eu.empty()) i.eu = TextSid(eu.data());
  // One walk asks about the same few accounts at every step.
  auto memorie = std::make_shared<std::map<std::string, Apartenenta>>();
  i.administrator = [memorie](const std::string& sid) {
    const auto gasit = memorie->find(sid);
    if (gasit != memorie->end()) return gasit->second;
    return memorie->emplace(sid, InAdministratori(sid)).first->second;
  };
  return i;
}

}  // namespace vidovurodore::windows
