// Who may change one object, judged from its owner and access list alone: the same judgement for
// a descriptor read from a real file and for one written down in a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// One entry of an access list as Windows keeps it: the type and flags of its header, its rights
// and the SID it names in string form (empty for a type whose layout is not read).
struct IntrareAcces {
  std::uint8_t tip = 0;
  std::uint8_t steaguri = 0;
  std::uint32_t masca = 0;
  std::string cine;
};

// The owner (empty: none) and the access list (`areLista` false: none, which allows everyone
// everything).
struct DescriptorAcces {
  std::string proprietar;
  bool areLista = false;
  std::vector<IntrareAcces> intrari;
};

// Where the object stands on the path of what runs: a drive's root above it, a folder above it,
// the folder a program runs from, or the program's file itself.
enum class Loc { Radacina, Deasupra, FolderulRularii, FisierulRulat };

// Whether an account or group belongs to BUILTIN\Administrators; `Necunoscut` when the machine
// cannot resolve the SID (a domain account while the domain is out of reach).
enum class Apartenenta { Da, Nu, Necunoscut };

struct Increderea {
  std::string eu;  // the SID this process runs as; empty: unknown
  std::function<Apartenenta(const std::string& sid)> administrator;
};

// --- Security-critical: the judgement of one object on the path. ---
// An error starting with `obiect` ("folderul C:\x") when someone outside the trusted accounts
// owns the object, or is allowed a right that `loc` forbids, or the list is missing, or holds an
// allowing entry of a type not read here. Trusted: the system account, Administrators,
// TrustedInstaller, OWNER RIGHTS, `eu`, and every account or group that `administrator` places in
// Administrators; never Everyone, Users, Authenticated Users, INTERACTIVE or the like.
[[nodiscard]] platforma::Poate<void> JudecaDescriptorul(const DescriptorAcces& d, Loc loc,
                                                        const Increderea& incredere,
                                                        const std::string& obiect);
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
