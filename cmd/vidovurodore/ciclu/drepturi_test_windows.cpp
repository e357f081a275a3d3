// The rights left on what the program creates in the data folder: no ordinary user may write,
// delete or re-permission any of it.
//
// Under Wine this shows less than on Windows. Wine keeps no access list of its own for files:
// it reports one made from the file's Unix mode (its owner, SYSTEM, and Everyone with the
// "others" bits) and takes no notice of one that is set. What it shows is that nothing the
// program creates is writable by Everyone. That the data folder takes the program-files
// folder's list (users read and execute, nothing more) is Windows' own inheritance, which the
// test prepares on the folder above but which only Windows can show.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actualizare/ciclu.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/ciclu/globale_pastrate_test.h"
#include "cmd/vidovurodore/ciclu/mediu_real.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;

// Memory the security functions allocate, freed with LocalFree.
struct EliberareLocala {
  void operator()(void* p) const { LocalFree(p); }
};
using Local = std::unique_ptr<void, EliberareLocala>;

// The rights that change a file or a folder, or what may be in it.
constexpr ACCESS_MASK kScriere = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                 FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Everyone, the local users, the authenticated users, the interactive users and the guests.
constexpr const wchar_t* kOameni[] = {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11", L"S-1-5-4",
                                      L"S-1-5-32-546"};

// What ordinary users may do to `cale` that changes it; empty when nothing.
std::string CeScriuOamenii(const std::string& cale) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD r =
      GetNamedSecurityInfoW(platforma::Lat(cale).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &sd);
  const Local pastrat(sd);
  if (r != ERROR_SUCCESS) return "GetNamedSecurityInfoW: " + std::to_string(r);
  if (dacl == nullptr) return "fără listă de acces: oricine poate orice";
  std::string gasit;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* antet = static_cast<const ACE_HEADER*>(ace);
    if (antet->AceType != ACCESS_ALLOWED_ACE_TYPE || (antet->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* permis = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(const_cast<DWORD*>(&permis->SidStart), &text)) continue;
    const Local textPastrat(text);
    for (const wchar_t* om : kOameni) {
      if (std::wstring(text) == om && (permis->Mask & kScriere) != 0) {
        gasit += platforma::Ingust(text) + " are 0x" + std::to_string(permis->Mask) + "; ";
      }
    }
  }
  return gasit;
}

TEST(DrepturiWindows, NimicDinDosarulDatelorNuPoateFiScrisDeUtilizatori) {
  GlobalePastrate globale;
  suport::DirectorTemporar d;
  // The folder above as the program-files folder is: protected, the system and administrators
  // in full, users read and execute; every object below inherits it.
  const std::string programe = d.sub("Program Files");
  ASSERT_TRUE(platforma::CreeazaDirector(programe, platforma::kMod755));
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &sd, nullptr));
  const Local sdPastrat(sd);
  BOOL are = FALSE, implicit = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &are, &dacl, &implicit));
  // Wine answers success and keeps nothing.
  EXPECT_EQ(SetNamedSecurityInfoW(platforma::Lat(programe).data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));

  // What a cycle and the start of a guard leave, through the program's own code.
  const std::string dir =
      platforma::Alatura(platforma::Alatura(programe, "Tolvane Zaruvid"), "vidovurodore");
  const auto inchideJurnalul = pornesteJurnalul(dir);
  platforma::Jurnal("[vidovurodore] proba drepturilor");
  inchideJurnalul();
  ASSERT_TRUE(actualizare::ScrieStarea(platforma::Alatura(dir, "stare.json"), {}));
  ASSERT_TRUE(
      platforma::ScrieAtomic(platforma::Alatura(dir, "manifest.json"), "{}", platforma::kMod644));
  suport::ServerHttp web;
  web.rute().Get("/descarca/rudad-evorizo/2.0.15/windows",
                 [](const httplib::Request&, httplib::Response& r) {
                   r.set_content("instalator", "application/octet-stream");
                 });
  web.porneste();
  mediuReal m(dir, web.adresa() + "/descarca/rudad-evorizo");
  const actualizare::Pachet p{.Cale = "rudad-evorizo/2.0.15/setup.exe", .SHA256 = "", .Octeti = 10};
  const std::string pachet = actualizare::calePachet(dir, "2.0.15", p);
  ASSERT_TRUE(actualizare::descarca(m, p, pachet));
  pornesteDetasat = [](const std::string&, const std::vector<std::string>&) -> Poate<void> {
    return {};
  };
  ASSERT_TRUE(m.PornesteGarda("2.0.15", pachet, ""));

  std::vector<std::string> create{dir};
  for (const auto& f : fs::recursive_directory_iterator(platforma::CaleDin(dir))) {
    create.push_back(platforma::TextCale(f.path()));
  }
  // The folder, the log, the state, the manifest, descarcari, its version folder and package,
  // "garda" and the copy there.
  EXPECT_EQ(create.size(), 9u);
  for (const auto& cale : create) EXPECT_EQ(CeScriuOamenii(cale), "") << cale;
}

}  // namespace
}  // namespace vidovurodore
