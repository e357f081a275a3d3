// The rules left on what the program creates in the data folder, read back: no ordinary user may
// write, delete or re-permission any of it, and only the windows' folder is theirs to read and run.
//
// Under Wine this shows less than on Windows. Wine keeps no access list of its own for files:
// it reports one made from the file's Unix mode (its owner, SYSTEM, and Everyone with the
// "others" bits) and turns a list it is given into a mode. What it shows is that nothing the
// program leaves is writable by Everyone, that the rules the program sets keep Everyone out of
// all but the windows' folder, and that the windows' copies stay readable and runnable there.
// That what is created between two settings inherits the folder's rules is Windows' own
// inheritance, which only Windows can show: Wine gives a new file its mode from the umask.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actualizare/ciclu.h"
#include "actualizare/inregistrari.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/drepturi_windows.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;

TEST(DrepturiWindows, NimicDinDosarulDatelorNuPoateFiScrisDeUtilizatori) {
  suport::DirectorTemporar d;
  // What a service start, a cycle and the start of a guard leave, through the program's own
  // code; the rules are set again as the next cycle sets them.
  const std::string dir = platforma::Alatura(
      platforma::Alatura(d.sub("Program Files"), "Tolvane Zaruvid"), "vidovurodore");
  aplicaDrepturile(dir, "[vidovurodore]");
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
  m.dep.pornesteDetasat = [](const std::string&, const std::vector<std::string>&) -> Poate<void> {
    return {};
  };
  const auto pornita = m.PornesteGarda("2.0.15", pachet, "");
  ASSERT_TRUE(pornita) << pornita.error().text();
  aplicaDrepturile(dir, "[vidovurodore]");

  std::vector<std::string> create{dir};
  for (const auto& f : fs::recursive_directory_iterator(platforma::CaleDin(dir))) {
    create.push_back(platforma::TextCale(f.path()));
  }
  // The folder, the log, the state, the manifest, descarcari, its version folder and package,
  // "garda", the copy there, the windows' folder and their copy of the state.
  EXPECT_EQ(create.size(), 11u);
  const std::string ferestre = actualizare::FolderulFerestrelor(dir);
  for (const auto& cale : create) {
    EXPECT_EQ(suport::CeScriuOamenii(cale), "") << cale;
    // Read and run in the windows' folder, nothing at all elsewhere.
    const bool aFerestrelor = cale.starts_with(ferestre);
    EXPECT_EQ(suport::CePotOamenii(cale), aFerestrelor ? suport::kCitireRulare : 0ul) << cale;
  }
  EXPECT_TRUE(platforma::Exista(actualizare::CaleVederii(platforma::Alatura(dir, "stare.json"))));
}

}  // namespace
}  // namespace vidovurodore
