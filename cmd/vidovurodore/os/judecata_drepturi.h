// Who may change one object, judged from its owner and access list alone: the same judgement for
// a descriptor read from a real file and for one written down in a test.
#pragma once

#include <cstdint>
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

// Beyond the fixed list of trusted accounts: nothing on Windows. Under Wine, which keeps no owners
// and names one account (its Unix user's) the owner of every file, that account; the checks can
// show nothing about owners there anyway.
struct Increderea {
  std::string proprietarulLuiWine;
};

// --- Security-critical: the judgement of one object on the path. ---
// An error starting with "`fel` `cale`" when someone outside the trusted accounts owns the object,
// or is allowed a right that `loc` forbids, or the list is missing, or holds an allowing entry of a
// type not read here; the error ends with what an administrator does about it, with the commands.
// Trusted, an allow-list: the system account, BUILTIN\Administrators, TrustedInstaller, the
// administrators' groups that an unelevated token holds only to deny (Domain Admins, Enterprise
// Admins, Schema Admins; Backup, Account, Server and Print Operators), and OWNER RIGHTS when the
// owner is trusted. Never a user's own account, never a group made on the machine or in the
// domain, whatever it is a member of; never Everyone, Users, Authenticated Users, INTERACTIVE or
// the like. At the folder a program runs from, the inherit-only entries that files written there
// later take (object inherit) are judged as the program's own, CREATOR OWNER's excepted (it becomes
// the owner's, judged on its own).
[[nodiscard]] platforma::Poate<void> JudecaDescriptorul(const DescriptorAcces& d, Loc loc,
                                                        const Increderea& incredere,
                                                        const std::string& fel,
                                                        const std::string& cale);
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
