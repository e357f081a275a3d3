// The places the guard checks before it changes anything, on real folders: its own folder, the
// new and the old package, the agent's program and folder.
#include "cmd/vidovurodore/mediu/locurile_garzii.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/vidovurodore/mediu/agent.h"
#include "platforma/fisiere.h"
#include "tests/suport/deschis.h"
#include "tests/suport/director_temporar.h"

namespace vidovurodore {
namespace {

// A path as the checks name it: Windows' separators there.
std::string Cale(const std::string& cale) {
  return platforma::TextCale(platforma::CaleDin(cale).make_preferred());
}

struct Scena {
  suport::DirectorTemporar d;
  std::string exe = d.sub("date/garda/vidovurodore.exe");
  std::string pachet = d.sub("date/descarcari/2.0.16/setup.exe");
  std::string vechi = d.sub("date/descarcari/2.0.15/setup.exe");
  std::string program = d.sub("program");

  Scena() {
    for (const auto& f :
         {exe, exe + ".nou", pachet, vechi, platforma::Alatura(program, kNumeAgent)}) {
      suport::ScrieFisierTest(f, "x");
    }
    platforma::fs::create_directories(platforma::CaleDin(d.sub("date/garda/fereastra/1")));
  }
};

TEST(LocurileGarzii, CeVerificaGardaInainteSaSchimbeCeva) {
  struct Caz {
    const char* nume;
    std::function<void(Scena&)> strica;
    bool cuVechi;
    std::function<std::string(const Scena&)> greseala;  // nothing: accepted
  };
  const std::vector<Caz> cazuri = {
      {"totul la locul lui", [](Scena&) {}, true, nullptr},
      {"fără pachet vechi", [](Scena&) {}, false, nullptr},
      {"agentul încă neinstalat",
       [](Scena& s) { platforma::fs::remove_all(platforma::CaleDin(s.program)); }, true, nullptr},
      // A DLL beside the copy would be loaded into the system account's process.
      {"străini lângă copie",
       [](Scena& s) {
         suport::ScrieFisierTest(s.d.sub("date/garda/version.dll"), "x");
         suport::ScrieFisierTest(s.d.sub("date/garda/vidovurodore.exe.local"), "x");
       },
       true,
       [](const Scena& s) {
         return "garda nu rulează din " + platforma::DirectorulLui(s.exe) +
                ", care ține și [version.dll vidovurodore.exe.local]: acolo nu are ce căuta "
                "decât copia ei";
       }},
      {"folderul pachetului nou deschis tuturor",
       [](Scena& s) { suport::DeschideTuturor(s.d.sub("date/descarcari/2.0.16")); }, true,
       [](const Scena& s) {
         return "garda nu rulează instalatorul: folderul " +
                Cale(s.d.sub("date/descarcari/2.0.16"));
       }},
      {"folderul pachetului vechi deschis tuturor",
       [](Scena& s) { suport::DeschideTuturor(s.d.sub("date/descarcari/2.0.15")); }, true,
       [](const Scena& s) {
         return "garda nu rulează instalatorul vechi: folderul " +
                Cale(s.d.sub("date/descarcari/2.0.15"));
       }},
      {"agentul deschis tuturor",
       [](Scena& s) { suport::DeschideTuturor(platforma::Alatura(s.program, kNumeAgent)); }, true,
       [](const Scena& s) {
         return "garda nu rulează agentul: fișierul " +
                Cale(platforma::Alatura(s.program, kNumeAgent));
       }},
      {"folderul agentului deschis tuturor", [](Scena& s) { suport::DeschideTuturor(s.program); },
       true,
       [](const Scena& s) { return "garda nu rulează agentul: folderul " + Cale(s.program); }},
      {"folderul agentului, fără agent, deschis tuturor",
       [](Scena& s) {
         platforma::StergeFisier(platforma::Alatura(s.program, kNumeAgent));
         suport::DeschideTuturor(s.program);
       },
       true,
       [](const Scena& s) { return "garda nu rulează agentul: folderul " + Cale(s.program); }},
  };
  for (const auto& c : cazuri) {
    Scena s;
    c.strica(s);
    const auto r = locurileGarzii(s.exe, s.pachet, c.cuVechi ? s.vechi : "", s.program);
    if (!c.greseala) {
      EXPECT_TRUE(r) << c.nume << ": " << r.error().text();
      continue;
    }
    ASSERT_FALSE(r) << c.nume;
    EXPECT_TRUE(r.error().text().starts_with(c.greseala(s))) << c.nume << ": " << r.error().text();
  }
}

}  // namespace
}  // namespace vidovurodore
