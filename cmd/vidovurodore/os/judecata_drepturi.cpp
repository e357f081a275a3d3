// The judgement of one object's owner and access list, the same on every platform.
//
// What Windows does with an access list, which this follows: entries are read in order and an
// allowing entry grants its rights unless an earlier deny entry took them away; an inherit-only
// entry applies to what a folder will hold, not to the folder; whoever owns an object may always
// change its rules. Deny entries are not counted here, so a list that allows a right and then
// denies it is refused, and so is one that denies first: on the safe side, at the price of a
// refusal on a list that only a careful administrator writes.
#include "cmd/vidovurodore/os/judecata_drepturi.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vidovurodore {
namespace {

using platforma::Esec;
using platforma::Poate;

// Windows' values (winnt.h), written out so that both builds judge alike.
constexpr std::uint8_t kPermite = 0;            // ACCESS_ALLOWED_ACE_TYPE
constexpr std::uint8_t kPermiteCuConditie = 9;  // ACCESS_ALLOWED_CALLBACK_ACE_TYPE
constexpr std::array<std::uint8_t, 4> kInterzice = {1, 6, 10, 12};  // the deny types
constexpr std::uint8_t kDoarMostenit = 0x08;                        // INHERIT_ONLY_ACE

constexpr std::uint32_t kDelete = 0x00010000;
constexpr std::uint32_t kWriteDac = 0x00040000;
constexpr std::uint32_t kWriteOwner = 0x00080000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
constexpr std::uint32_t kDeleteChild = 0x00000040;
// A file's bytes or a folder's new entries (a DLL planted beside a program), attributes and
// extended attributes.
constexpr std::uint32_t kScriere =
    0x00000002 | 0x00000004 | 0x00000010 | 0x00000100 | kGenericWrite;

// What replaces an object or leads to everything: its rules, its owner, its children's removal.
// A root is never deleted or renamed by Windows, so its own delete right threatens nothing;
// adding entries to a folder above replaces nothing that exists.
std::uint32_t Interzise(Loc loc) {
  const std::uint32_t inlocuire = kWriteDac | kWriteOwner | kGenericAll | kDeleteChild;
  switch (loc) {
    case Loc::Radacina:
      return inlocuire;
    case Loc::Deasupra:
      return inlocuire | kDelete;
    case Loc::FolderulRularii:
    case Loc::FisierulRulat:
      return inlocuire | kDelete | kScriere;
  }
  return ~std::uint32_t{0};
}

constexpr std::uint8_t kMostenireFisiere = 0x01;  // OBJECT_INHERIT_ACE
constexpr std::uint8_t kMostenit = 0x10;          // INHERITED_ACE

constexpr std::string_view kAdministratori = "S-1-5-32-544";
constexpr std::string_view kCreatorOwner = "S-1-3-0";
constexpr std::string_view kOwnerRights = "S-1-3-4";

// The allow-list. Those who already hold the machine: the system account, Administrators, and
// TrustedInstaller (which owns the system's own folders); and the administrators' groups that UAC
// leaves in an unelevated token only to deny, so that nothing run without elevation acts through
// them. Of that list only the groups whose members administer the machine or the domain anyway:
// Backup Operators restore any file past its rules; Account, Server and Print Operators exist on
// domain controllers, which their members can take over. Left out of it, and refused: Power Users,
// Network Configuration and Cryptographic Operators, Pre-Windows 2000 Compatible Access (which may
// hold Everyone), RAS servers, Cert Publishers, Group Policy Creator Owners and the domain
// controllers' groups: none of them administers this machine.
constexpr std::array<std::string_view, 7> kIncredere = {
    "S-1-5-18",                                                        // SYSTEM
    kAdministratori,                                                   // BUILTIN\Administrators
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
    "S-1-5-32-548",                                                    // Account Operators
    "S-1-5-32-549",                                                    // Server Operators
    "S-1-5-32-550",                                                    // Print Operators
    "S-1-5-32-551",                                                    // Backup Operators
};
// Domain Admins, Schema Admins, Enterprise Admins: the same relative ids in any domain.
constexpr std::array<std::string_view, 3> kAdministratoriDomeniului = {"-512", "-518", "-519"};

// A domain's SID and a relative id: "S-1-5-21-" and four numbers.
bool DinDomeniu(std::string_view sid) {
  constexpr std::string_view kDomeniu = "S-1-5-21-";
  if (!sid.starts_with(kDomeniu)) return false;
  sid.remove_prefix(kDomeniu.size());
  int numere = 1;
  for (const char c : sid) {
    if (c == '-') {
      ++numere;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return numere == 4 && !sid.starts_with('-') && !sid.ends_with('-') &&
         sid.find("--") == std::string_view::npos;
}

bool DeIncredere(std::string_view sid, const Increderea& incredere) {
  if (std::ranges::find(kIncredere, sid) != kIncredere.end()) return true;
  if (DinDomeniu(sid)) {
    for (const auto rid : kAdministratoriDomeniului) {
      if (sid.ends_with(rid)) return true;
    }
  }
  return !incredere.proprietarulLuiWine.empty() && sid == incredere.proprietarulLuiWine;
}

std::string Hex(std::uint32_t m) {
  static constexpr char kCifre[] = "0123456789abcdef";
  std::string r = "0x";
  for (int i = 7; i >= 0; --i) r += kCifre[(m >> (4 * i)) & 0xF];
  return r;
}

std::string NumeleTipului(std::uint8_t tip) {
  switch (tip) {
    case 4:
      return "4 (compus)";
    case 5:
      return "5 (pe tip de obiect)";
    case 11:
      return "11 (pe tip de obiect, cu condiție)";
    default:
      return std::to_string(tip);
  }
}

// What an administrator does about a refusal of `cale`, in an elevated prompt.
std::string DeFacutProprietar(const std::string& cale) {
  return "; de făcut, ca administrator: icacls \"" + cale +
         "\" /setowner *S-1-5-32-544 (proprietar Administrators)";
}

std::string DeFacutIntrare(const std::string& cale, const IntrareAcces& e) {
  const std::string citat = "icacls \"" + cale + "\"";
  const std::string scoate = e.cine.empty() ? citat + " /reset" : citat + " /remove:g *" + e.cine;
  // An inherited entry is removed only once the object stops taking its folder's entries.
  if (e.steaguri & kMostenit) {
    return "; de făcut, ca administrator: " + citat + " /inheritance:d, apoi " + scoate +
           " (sau scoateți intrarea de pe folderul de deasupra)";
  }
  return "; de făcut, ca administrator: " + scoate;
}

}  // namespace

// --- Security-critical: the judgement of one object on the path. ---
Poate<void> JudecaDescriptorul(const DescriptorAcces& d, Loc loc, const Increderea& incredere,
                               const std::string& fel, const std::string& cale) {
  const std::string schimbat = fel + " " + cale +
                               " poate fi scris sau înlocuit și de alții decât sistemul și "
                               "administratorii: ";
  // OWNER RIGHTS stands for the owner, so it is trusted only with the owner.
  if (!DeIncredere(d.proprietar, incredere)) {
    return Esec(schimbat + "proprietarul e " +
                (d.proprietar.empty() ? std::string("necunoscut") : d.proprietar) +
                DeFacutProprietar(cale));
  }
  if (!d.areLista) {
    return Esec(schimbat + "nu are listă de acces; de făcut, ca administrator: icacls \"" + cale +
                "\" /reset");
  }
  const std::uint32_t interzise = Interzise(loc);
  for (const IntrareAcces& e : d.intrari) {
    std::uint32_t oprite = interzise;
    if (e.steaguri & kDoarMostenit) {
      // What a program's folder passes to the files written into it later (a library an installer
      // puts beside the program) is judged as the program's own rules.
      if (loc != Loc::FolderulRularii || !(e.steaguri & kMostenireFisiere) ||
          e.cine == kCreatorOwner) {
        continue;
      }
      oprite = Interzise(Loc::FisierulRulat);
    }
    if (std::ranges::find(kInterzice, e.tip) != kInterzice.end()) continue;
    if (e.tip != kPermite && e.tip != kPermiteCuConditie) {
      // An object-type entry without an object type allows like a plain one: what cannot be
      // read is taken to allow everything.
      return Esec(schimbat + "o intrare de tipul " + NumeleTipului(e.tip) + " (" +
                  (e.cine.empty() ? std::string("cont necitit") : e.cine) + ", " + Hex(e.masca) +
                  ") permite ceva ce verificarea nu citește" + DeFacutIntrare(cale, e));
    }
    if ((e.masca & oprite) == 0) continue;
    if (e.cine == kOwnerRights || DeIncredere(e.cine, incredere)) continue;
    return Esec(schimbat + (e.cine.empty() ? std::string("necunoscut") : e.cine) + " are " +
                Hex(e.masca) + ((e.steaguri & kDoarMostenit) ? " pe fișierele scrise aici" : "") +
                DeFacutIntrare(cale, e));
  }
  return {};
}
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
