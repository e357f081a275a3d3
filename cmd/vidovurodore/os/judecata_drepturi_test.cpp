// The judgement of real Windows descriptors, written as SDDL: the Windows build reads them through
// Windows' own conversion and the checks' reader (under Wine too), the Linux build through the
// test's reader of the same notation.
//
// Where they come from:
// - C:\ and C:\Program Files: the defaults of a Windows 10/11 installation as the Windows 10
//   Security Technical Implementation Guide's checks of the system drive's root and of Program
//   Files list them (icacls output turned into SDDL: "(AD)" is 0x4, "(M)" 0x1301bf, "(RX)"
//   0x1200a9, "(GR,GE)" GRGX; the owner TrustedInstaller as Get-Acl shows it on both).
// - The root of another NTFS volume formatted by Windows: the defaults that format gives it, as
//   icacls lists them ("Authenticated Users:(M)" on the root itself).
// - The folders below Program Files: what Windows' inheritance makes of Program Files' entries
//   for a new folder ("Inheritance and generic rights" and "ACE inheritance rules" on Microsoft
//   Learn: an inheritable entry with generic rights becomes an effective entry with the rights
//   mapped and an inherit-only copy; CREATOR OWNER's becomes one for the creator), with the owner
//   the creator gets under each setting of "System objects: Default owner for objects created by
//   members of the Administrators group".
// - The notation: "SID strings", "ACE strings" and "Access rights" on Microsoft Learn.
// - Whom an unelevated administrator's token holds only to deny: "How User Account Control works"
//   on Microsoft Learn; whose members administer a domain: "Appendix B: Privileged Accounts and
//   Groups in Active Directory".
// The accounts are stand-ins: S-1-5-21 SIDs of a machine and of a domain.
#include "cmd/vidovurodore/os/judecata_drepturi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/vidovurodore/os/cazuri_drepturi_test.h"
#include "cmd/vidovurodore/os/sddl_test.h"

namespace vidovurodore {
namespace {

const std::string kTI = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// An administrator's own account (its user SID stays enabled in the unelevated token UAC gives
// it), a standard user, a group made on the machine and put into Administrators (which UAC does
// not turn deny-only), a domain's "Domain Admins" (which it does), and a domain account while the
// domain is out of reach. Membership no longer matters: none of them is looked up.
const std::string kAdminul = "S-1-5-21-1004336348-1177238915-682003330-1001";
const std::string kUtilizatorul = "S-1-5-21-1004336348-1177238915-682003330-1002";
const std::string kGrupulMeu = "S-1-5-21-1004336348-1177238915-682003330-1010";
const std::string kAdminiiDomeniului = "S-1-5-21-3623811015-3361044348-30300820-512";
const std::string kDeNegasit = "S-1-5-21-3623811015-3361044348-30300820-1107";
const std::string kCale = "C:\\Program Files\\Tolvane Zaruvid";
const std::string kDeFacut = "; de făcut, ca administrator: icacls \"" + kCale + "\" ";

// Program Files' entries as a folder created below it inherits them, after the owner part.
std::string MostenitDinProgramFiles(const std::string& creator) {
  return "D:AI(A;ID;FA;;;" + kTI + ")(A;CIIOID;GA;;;" + kTI +
         ")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)"
         "(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)(A;ID;FA;;;" +
         creator +
         ")(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;S-1-15-2-1)(A;OICIIOID;GXGR;;;S-1-15-2-1)"
         "(A;ID;0x1200a9;;;S-1-15-2-2)(A;OICIIOID;GXGR;;;S-1-15-2-2)";
}

struct CazDescriptor {
  const char* nume;
  std::string sddl;
  Loc loc;
  std::string greseala;  // what the refusal holds; empty: accepted
};

TEST(JudecataDrepturilor, DescriptoriiLuiWindows) {
  const std::string radacinaC = "O:" + kTI + "G:" + kTI +
                                "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
                                "(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)";
  const std::string programFiles =
      "O:" + kTI + "G:" + kTI + "D:PAI(A;;FA;;;" + kTI + ")(A;CIIO;GA;;;" + kTI +
      ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
      "(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
      "(A;;0x1200a9;;;S-1-15-2-1)(A;OICIIO;GXGR;;;S-1-15-2-1)"
      "(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)";
  const std::string radacinaD =
      "O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)"
      "(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)";
  // "Tolvane Zaruvid" as its installer leaves it, run elevated: owner Administrators by default.
  const std::string tolvane = "O:BAG:SY" + MostenitDinProgramFiles("BA");
  const std::string refuz =
      "folderul " + kCale +
      " poate fi scris sau înlocuit și de alții decât sistemul și administratorii: ";
  const std::string tolvaneFara = MostenitDinProgramFiles("BA").substr(4);  // without "D:AI"
  const std::vector<CazDescriptor> cazuri = {
      {"C:\\ ca la instalare", radacinaC, Loc::Radacina, ""},
      {"C:\\Program Files ca la instalare", programFiles, Loc::Deasupra, ""},
      {"rădăcina unui volum formatat de Windows", radacinaD, Loc::Radacina, ""},
      {"aceleași drepturi pe un folder care nu e rădăcină", radacinaD, Loc::Deasupra,
       refuz + "S-1-5-11 are 0x001301bf" + kDeFacut + "/remove:g *S-1-5-11"},
      {"rădăcina unde alții pot șterge ce ține", "O:BAD:PAI(A;OICI;FA;;;SY)(A;;0x1200e9;;;AU)",
       Loc::Radacina, "S-1-5-11 are 0x001200e9"},
      {"rădăcina unde alții pot schimba drepturile",
       "O:BAD:PAI(A;OICI;FA;;;SY)(A;;0x1200a9;;;BU)(A;;WD;;;BU)", Loc::Radacina,
       "S-1-5-32-545 are 0x00040000"},
      {"Tolvane Zaruvid al administratorilor", tolvane, Loc::FolderulRularii, ""},
      {"nubrisk-tray.exe moștenit", "O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)",
       Loc::FisierulRulat, ""},
      // Refused since the trust of memberships went: what the administrator's unelevated session
      // runs could rewrite the rules of what it owns.
      {"creat de contul unui administrator (proprietar: creatorul)",
       "O:" + kAdminul + "G:" + kAdminul + MostenitDinProgramFiles(kAdminul), Loc::FolderulRularii,
       refuz + "proprietarul e " + kAdminul + kDeFacut + "/setowner *S-1-5-32-544"},
      {"creat de un utilizator obișnuit",
       "O:" + kUtilizatorul + "G:" + kUtilizatorul + MostenitDinProgramFiles(kUtilizatorul),
       Loc::FolderulRularii, refuz + "proprietarul e " + kUtilizatorul},
      {"al celui care rulează diagnostic",
       "O:" + kUtilizatorul + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kUtilizatorul + ")",
       Loc::FolderulRularii, "proprietarul e " + kUtilizatorul},
      {"contul unui administrator are tot", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kAdminul + ")",
       Loc::FolderulRularii, kAdminul + " are 0x001f01ff" + kDeFacut + "/remove:g *" + kAdminul},
      {"un grup al mașinii, pus în Administrators, are tot",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kGrupulMeu + ")", Loc::FolderulRularii,
       kGrupulMeu + " are 0x001f01ff" + kDeFacut + "/remove:g *" + kGrupulMeu},
      {"Domain Admins",
       "O:" + kAdminiiDomeniului + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kAdminiiDomeniului + ")",
       Loc::FolderulRularii, ""},
      {"Backup Operators", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-32-551)",
       Loc::FolderulRularii, ""},
      {"Power Users", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-32-547)", Loc::FolderulRularii,
       "S-1-5-32-547 are 0x001f01ff"},
      {"Network Configuration Operators", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-32-556)",
       Loc::FolderulRularii, "S-1-5-32-556 are 0x001f01ff"},
      {"un cont pe care mașina nu îl găsește",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kDeNegasit + ")", Loc::FolderulRularii,
       kDeNegasit + " are 0x001f01ff"},
      {"proprietar de negăsit", "O:" + kDeNegasit + "D:P(A;OICI;FA;;;SY)", Loc::Deasupra,
       "proprietarul e " + kDeNegasit},
      {"OWNER RIGHTS cu proprietarul Administrators", "O:BAD:P(A;OICI;FA;;;SY)(A;;FA;;;S-1-3-4)",
       Loc::FolderulRularii, ""},
      {"OWNER RIGHTS cu proprietarul un utilizator",
       "O:" + kUtilizatorul + "D:P(A;OICI;FA;;;SY)(A;;FA;;;S-1-3-4)", Loc::FolderulRularii,
       "proprietarul e " + kUtilizatorul},
      {"Tolvane Zaruvid lăsat deschis pentru Users",
       "O:BAG:SYD:AI(A;OICI;0x1301bf;;;BU)" + tolvaneFara, Loc::FolderulRularii,
       refuz + "S-1-5-32-545 are 0x001301bf" + kDeFacut + "/remove:g *S-1-5-32-545"},
      {"Tolvane Zaruvid lăsat deschis pentru Authenticated Users",
       "O:BAG:SYD:AI(A;OICI;0x1301bf;;;AU)" + tolvaneFara, Loc::FolderulRularii,
       "S-1-5-11 are 0x001301bf"},
      {"Tolvane Zaruvid lăsat deschis pentru INTERACTIVE",
       "O:BAG:SYD:AI(A;OICI;0x1301bf;;;IU)" + tolvaneFara, Loc::FolderulRularii,
       "S-1-5-4 are 0x001301bf"},
      // Users may modify every file an installer writes here later; the folder itself they may
      // not touch.
      {"Users modifică fișierele scrise aici mai târziu",
       "O:BAG:SYD:AI(A;OIIO;0x1301bf;;;BU)" + tolvaneFara, Loc::FolderulRularii,
       refuz + "S-1-5-32-545 are 0x001301bf pe fișierele scrise aici" + kDeFacut +
           "/remove:g *S-1-5-32-545"},
      {"aceeași moștenire pe un folder de deasupra",
       "O:BAG:SYD:AI(A;OIIO;0x1301bf;;;BU)" + tolvaneFara, Loc::Deasupra, ""},
      {"moștenirea doar spre foldere", "O:BAG:SYD:AI(A;CIIO;0x1301bf;;;BU)" + tolvaneFara,
       Loc::FolderulRularii, ""},
      {"CREATOR GROUP modifică fișierele scrise aici",
       "O:BAG:SYD:AI(A;OIIO;GA;;;S-1-3-1)" + tolvaneFara, Loc::FolderulRularii,
       "S-1-3-1 are 0x10000000 pe fișierele scrise aici"},
      {"o intrare moștenită de la folderul de deasupra",
       "O:BAD:AI(A;ID;FA;;;SY)(A;ID;0x1301bf;;;AU)", Loc::FolderulRularii,
       "S-1-5-11 are 0x001301bf; de făcut, ca administrator: icacls \"" + kCale +
           "\" /inheritance:d, apoi icacls \"" + kCale + "\" /remove:g *S-1-5-11"},
      {"Users doar citesc și rulează în folderul rulării", tolvane, Loc::FisierulRulat, ""},
      {"scrierea unui folder de deasupra nu înlocuiește nimic",
       "O:BAD:P(A;OICI;FA;;;SY)(A;;0x1201bf;;;BU)", Loc::Deasupra, ""},
      {"ștergerea unui folder de deasupra", "O:BAD:P(A;OICI;FA;;;SY)(A;;SD;;;BU)", Loc::Deasupra,
       "S-1-5-32-545 are 0x00010000"},
      {"permis, apoi interzis", "O:BAD:P(A;;FA;;;SY)(A;;0x1301bf;;;BU)(D;;0x1301bf;;;BU)",
       Loc::FolderulRularii, "S-1-5-32-545 are 0x001301bf"},
      {"Everyone", "O:BAD:P(A;;FA;;;WD)", Loc::Deasupra, "S-1-1-0 are 0x001f01ff"},
  };
  for (const auto& c : cazuri) {
    const auto d = DinSddl(c.sddl);
    ASSERT_TRUE(d) << c.nume << ": " << d.error().text();
    VerificaVerdictul(c.nume, JudecaDescriptorul(*d, c.loc, {}, "folderul", kCale), c.greseala);
  }
}

// An allowing entry of a type the judge does not read: an object-type entry that names no object
// type allows like a plain one. (Out of the SDDL table: Wine's reader takes no object entries; the
// Windows build reads a real one in DescriptorWindows.IntrareaPeTipDeObiect.)
TEST(JudecataDrepturilor, TipulNecititEsteRefuzat) {
  for (const std::uint8_t tip : {4, 5, 11, 0x13}) {
    const DescriptorAcces d{
        .proprietar = "S-1-5-32-544",
        .areLista = true,
        .intrari = {{.tip = 0, .steaguri = 0, .masca = 0x1f01ff, .cine = "S-1-5-18"},
                    {.tip = tip, .steaguri = 0, .masca = 0x1, .cine = "S-1-1-0"}}};
    const auto r = JudecaDescriptorul(d, Loc::Deasupra, {}, "folderul", kCale);
    ASSERT_FALSE(r) << int(tip);
    EXPECT_NE(r.error().text().find("o intrare de tipul " + std::to_string(tip)), std::string::npos)
        << r.error().text();
  }
  // Inherit-only, it is not the object's own.
  const DescriptorAcces mostenire{
      .proprietar = "S-1-5-32-544",
      .areLista = true,
      .intrari = {{.tip = 5, .steaguri = 0x08, .masca = 0x1f01ff, .cine = "S-1-1-0"}}};
  EXPECT_TRUE(JudecaDescriptorul(mostenire, Loc::Deasupra, {}, "folderul", kCale));
}

}  // namespace
}  // namespace vidovurodore
