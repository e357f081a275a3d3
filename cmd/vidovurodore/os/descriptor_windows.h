// A real security descriptor as the portable model the folder checks judge, and what else this
// machine trusts.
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

// What the checks trust beyond the fixed list: nothing on Windows; under Wine, the one account it
// names as every file's owner.
Increderea IncredereaMasinii();

}  // namespace vidovurodore::windows
