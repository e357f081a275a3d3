// The reader of real descriptors: an object-type entry built with Windows' own calls (which Wine
// keeps as given), with and without its object type, is read with its SID and refused by its type.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <vector>

#include "cmd/vidovurodore/os/descriptor_windows.h"

namespace vidovurodore {
namespace {

TEST(DescriptorWindows, IntrareaPeTipDeObiect) {
  BYTE sistem[SECURITY_MAX_SID_SIZE];
  BYTE oricine[SECURITY_MAX_SID_SIZE];
  BYTE administratori[SECURITY_MAX_SID_SIZE];
  DWORD n = sizeof sistem;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, sistem, &n));
  n = sizeof oricine;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, oricine, &n));
  n = sizeof administratori;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administratori, &n));
  GUID tip = {0xbf967aba, 0x0de6, 0x11d0, {0xa2, 0x85, 0x00, 0xaa, 0x00, 0x30, 0x49, 0xe2}};
  for (GUID* obiect : {static_cast<GUID*>(nullptr), &tip}) {
    std::vector<BYTE> lista(1024);
    auto* acl = reinterpret_cast<PACL>(lista.data());
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(lista.size()), ACL_REVISION_DS));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION_DS, FILE_ALL_ACCESS, sistem));
    // Laid out by hand: Wine's AddAccessAllowedObjectAce refuses every entry.
    std::vector<BYTE> intrare(sizeof(ACCESS_ALLOWED_OBJECT_ACE) + SECURITY_MAX_SID_SIZE);
    auto* o = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(intrare.data());
    o->Header.AceType = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
    o->Mask = FILE_ALL_ACCESS;
    o->Flags = obiect ? ACE_OBJECT_TYPE_PRESENT : 0;
    BYTE* unde = reinterpret_cast<BYTE*>(&o->ObjectType);
    if (obiect) {
      o->ObjectType = *obiect;
      unde += sizeof(GUID);
    }
    ASSERT_TRUE(CopySid(GetLengthSid(oricine), unde, oricine));
    o->Header.AceSize = static_cast<WORD>(unde + GetLengthSid(oricine) - intrare.data());
    ASSERT_TRUE(AddAce(acl, ACL_REVISION_DS, MAXDWORD, o, o->Header.AceSize));
    SECURITY_DESCRIPTOR sd{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, administratori, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));

    const DescriptorAcces d = windows::DescriptorDin(&sd);
    EXPECT_EQ(d.proprietar, "S-1-5-32-544");
    ASSERT_EQ(d.intrari.size(), 2u);
    EXPECT_EQ(d.intrari[1].tip, ACCESS_ALLOWED_OBJECT_ACE_TYPE);
    EXPECT_EQ(d.intrari[1].cine, "S-1-1-0") << (obiect ? "with" : "without") << " an object type";
    const auto r = JudecaDescriptorul(d, Loc::FolderulRularii, {}, "folderul", "X");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "folderul X poate fi scris sau înlocuit și de alții decât sistemul și "
              "administratorii: o intrare de tipul 5 (pe tip de obiect) (S-1-1-0, 0x001f01ff) "
              "permite ceva ce verificarea nu citește; de făcut, ca administrator: icacls \"X\" "
              "/remove:g *S-1-1-0");
  }
}

// No access list at all allows everyone everything. (SDDL's "D:NO_ACCESS_CONTROL" makes one on
// Windows; Wine's reader makes an empty list of it, which allows nobody anything.)
TEST(DescriptorWindows, FaraListaDeAcces) {
  BYTE administratori[SECURITY_MAX_SID_SIZE];
  DWORD n = sizeof administratori;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administratori, &n));
  SECURITY_DESCRIPTOR sd{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, administratori, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  const DescriptorAcces d = windows::DescriptorDin(&sd);
  EXPECT_FALSE(d.areLista);
  const auto r = JudecaDescriptorul(d, Loc::Deasupra, {}, "folderul", "X");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("nu are listă de acces"), std::string::npos);
}

}  // namespace
}  // namespace vidovurodore
