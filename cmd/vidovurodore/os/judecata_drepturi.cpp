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

constexpr std::string_view kTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Groups whose members are any user at all: trusted whatever a membership lookup says.
constexpr std::array<std::string_view, 12> kNiciodata = {
    "S-1-1-0",       // Everyone
    "S-1-5-32-545",  // Users
    "S-1-5-32-546",  // Guests
    "S-1-5-11",      // Authenticated Users
    "S-1-5-4",       // INTERACTIVE
    "S-1-5-2",       // NETWORK
    "S-1-5-7",       // ANONYMOUS LOGON
    "S-1-5-14",      // REMOTE INTERACTIVE LOGON
    "S-1-2-0",       // LOCAL
    "S-1-2-1",       // CONSOLE LOGON
    "S-1-3-0",       // CREATOR OWNER, meaningless outside an inherit-only entry
    "S-1-5-32-547",  // Power Users
};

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

// Empty when `sid` is trusted, else why not (the SID and, when the machine cannot place it,
// that too).
std::string DeCe(const std::string& sid, const Increderea& incredere) {
  const bool niciodata = std::ranges::find(kNiciodata, sid) != kNiciodata.end();
  if (!niciodata) {
    // OWNER RIGHTS stands for the owner, who is judged on its own.
    if (sid == "S-1-5-18" || sid == "S-1-5-32-544" || sid == "S-1-3-4" ||
        sid == kTrustedInstaller || (!incredere.eu.empty() && sid == incredere.eu)) {
      return "";
    }
    if (incredere.administrator) {
      switch (incredere.administrator(sid)) {
        case Apartenenta::Da:
          return "";
        case Apartenenta::Nu:
          break;
        case Apartenenta::Necunoscut:
          return sid +
                 " (contul nu poate fi găsit pe mașina aceasta: nu se știe dacă e administrator)";
      }
    }
  }
  return sid.empty() ? "necunoscut" : sid;
}

}  // namespace

// --- Security-critical: the judgement of one object on the path. ---
Poate<void> JudecaDescriptorul(const DescriptorAcces& d, Loc loc, const Increderea& incredere,
                               const std::string& obiect) {
  const std::string schimbat =
      obiect + " poate fi scris sau înlocuit și de alții decât sistemul și administratorii: ";
  if (const std::string strain = DeCe(d.proprietar, incredere); !strain.empty()) {
    return Esec(schimbat + "proprietarul e " + strain);
  }
  if (!d.areLista) return Esec(schimbat + "nu are listă de acces");
  const std::uint32_t interzise = Interzise(loc);
  for (const IntrareAcces& e : d.intrari) {
    if (e.steaguri & kDoarMostenit) continue;
    if (std::ranges::find(kInterzice, e.tip) != kInterzice.end()) continue;
    if (e.tip != kPermite && e.tip != kPermiteCuConditie) {
      // An object-type entry without an object type allows like a plain one: what cannot be
      // read is taken to allow everything.
      return Esec(schimbat + "o intrare de tipul " + NumeleTipului(e.tip) + " (" +
                  (e.cine.empty() ? std::string("cont necitit") : e.cine) + ", " + Hex(e.masca) +
                  ") permite ceva ce verificarea nu citește");
    }
    if ((e.masca & interzise) == 0) continue;
    if (const std::string strain = DeCe(e.cine, incredere); !strain.empty()) {
      return Esec(schimbat + strain + " are " + Hex(e.masca));
    }
  }
  return {};
}
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
