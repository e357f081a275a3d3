// A real security descriptor as the portable model the folder checks judge, and the membership
// of an account in BUILTIN\Administrators as this machine answers it.
#pragma once

#include <windows.h>

#include <string>

#include "cmd/vidovurodore/os/judecata_drepturi.h"
#include "platforma/eroare.h"

namespace vidovurodore::windows {

// The owner and the access list of `sd`, every entry as it is (SIDs as strings).
DescriptorAcces DescriptorDin(PSECURITY_DESCRIPTOR sd);
// The same of a descriptor written as SDDL, through Windows' own conversion.
[[nodiscard]] platforma::Poate<DescriptorAcces> DescriptorDinSddl(const std::wstring& sddl);
// A SID in string form; "?" when it cannot be written.
std::string TextSid(PSID sid);

// Whether `sid` is a member of BUILTIN\Administrators: the group's own members, and for a user
// also through a domain group that is one (Domain Admins put there by a policy). `Necunoscut`
// when the machine cannot name the SID.
Apartenenta InAdministratori(const std::string& sid);
// What the checks trust on this machine: this process's account and the membership above.
Increderea IncredereaMasinii();

}  // namespace vidovurodore::windows
