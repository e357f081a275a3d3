// What another user of the machine can do to the places the service runs from, tried under
// Wine: rules that let Everyone write, links on the way and links to remove.
//
// Wine cannot show owners or accounts: it runs everything as one user and names that user the
// owner of every file, so the refusal of a foreign owner, of Users' or Authenticated Users' own
// entries, and the exact rules on C:\ and Program Files are Windows' behaviour, written down in
// drepturi_windows.cpp; here a list that lets Everyone write stands for them all, and Wine keeps
// it (as the Unix mode 0777). Wine makes no junction either: a Unix symbolic link, which it
// shows as one, stands for it.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "cmd/vidovurodore/os/cazuri_drepturi_test.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/drepturi_windows.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;

std::string Folder(const suport::DirectorTemporar& d, const std::string& nume) {
  const std::string cale = d.sub(nume);
  fs::create_directories(platforma::CaleDin(cale));
  return cale;
}

TEST(DrepturiWindows, VerificaRegulileDeLaRadacina) {
  suport::DirectorTemporar d;
  std::optional<suport::Legatura> leg;
  const std::vector<CazDrepturi> cazuri = {
      {"folder nou", [&] { return Folder(d, "bun"); }, false, ""},
      {"oricine scrie",
       [&] {
         const std::string f = Folder(d, "deschis");
         suport::DaTuturor(f);
         return f;
       },
       false,
       "folderul " + d.sub("deschis") +
           " poate fi scris sau înlocuit și de alții decât sistemul și administratorii: S-1-1-0 "
           "are 0x"},
      {"un folder de deasupra",
       [&] {
         suport::DaTuturor(Folder(d, "sus"));
         return Folder(d, "sus/jos");
       },
       false, "folderul " + d.sub("sus") + " poate fi scris sau înlocuit"},
      {"o legătură pe drum",
       [&] {
         Folder(d, "adevarat/jos");
         leg.emplace(d.sub("adevarat"), d.sub("leg"));
         EXPECT_TRUE(leg->facuta());
         return platforma::Alatura(d.sub("leg"), "jos");
       },
       false, "folderul " + d.sub("leg") + " e o legătură"},
      {"fișier nou",
       [&] {
         suport::ScrieFisierTest(platforma::Alatura(d.sub("f"), "bun.exe"), "x");
         return platforma::Alatura(d.sub("f"), "bun.exe");
       },
       true, ""},
      {"o bibliotecă de lângă scrisă de oricine",
       [&] {
         suport::ScrieFisierTest(platforma::Alatura(d.sub("b"), "bun.exe"), "x");
         const std::string dll = platforma::Alatura(d.sub("b"), "Ajutor.DLL");
         suport::ScrieFisierTest(dll, "x");
         suport::DaTuturor(dll);
         return platforma::Alatura(d.sub("b"), "bun.exe");
       },
       true,
       "fișierul " + platforma::Alatura(d.sub("b"), "Ajutor.DLL") + " poate fi scris sau înlocuit"},
      {"fișier scris de oricine",
       [&] {
         const std::string f = platforma::Alatura(d.sub("g"), "rau.exe");
         suport::ScrieFisierTest(f, "x");
         suport::DaTuturor(f);
         return f;
       },
       true,
       "fișierul " + platforma::Alatura(d.sub("g"), "rau.exe") + " poate fi scris sau înlocuit"},
  };
  VerificaCazurile(cazuri);
}

// The rules read back: nobody else may write anything, the windows' folder is readable and
// runnable, the rest not even readable; a link inside keeps its target's rules.
TEST(DrepturiWindows, RegulileFolderuluiDatelor) {
  suport::DirectorTemporar d;
  const std::string dir = Folder(d, "vidovurodore");
  const LocurileDatelor l{.dir = dir,
                          .ferestre = platforma::Alatura(dir, "garda/fereastra"),
                          .descarcari = platforma::Alatura(dir, "descarcari")};
  suport::ScrieFisierTest(platforma::Alatura(dir, "stare.json"), "{}");
  suport::ScrieFisierTest(platforma::Alatura(dir, "descarcari/2.0.15/setup.exe"), "x");
  suport::ScrieFisierTest(platforma::Alatura(dir, "garda/fereastra/1/vidovurodore.exe"), "x");
  // What a user could leave behind while the folder was open to them.
  suport::DaTuturor(platforma::Alatura(dir, "descarcari"));
  suport::DaTuturor(platforma::Alatura(dir, "stare.json"));
  const std::string afara = Folder(d, "afara");
  suport::DaTuturor(afara);
  const suport::Legatura leg(afara, platforma::Alatura(dir, "garda/fereastra/2"));
  ASSERT_TRUE(leg.facuta());

  const auto r = AplicaDrepturile(l);
  ASSERT_TRUE(r) << r.error().text();
  for (const char* privat : {"", "stare.json", "descarcari", "descarcari/2.0.15",
                             "descarcari/2.0.15/setup.exe", "garda"}) {
    EXPECT_EQ(suport::CePotOamenii(platforma::Alatura(dir, privat)), 0ul) << privat;
  }
  for (const char* cititori :
       {"garda/fereastra", "garda/fereastra/1", "garda/fereastra/1/vidovurodore.exe"}) {
    const std::string cale = platforma::Alatura(dir, cititori);
    EXPECT_EQ(suport::CeScriuOamenii(cale), "") << cititori;
    EXPECT_EQ(suport::CePotOamenii(cale), suport::kCitireRulare) << cititori;
  }
  EXPECT_NE(suport::CeScriuOamenii(afara), "") << "the link's target keeps its own rules";
  EXPECT_TRUE(VerificaFolderul(platforma::Alatura(dir, "garda")));
}

// A package is born with the rules the walk gives it. Under Wine that shows as a file nobody else
// may use; that the next walk then leaves its change time alone is Windows' (Wine writes rules at
// every walk, see SeteazaPe).
TEST(DrepturiWindows, PachetulSeNasteCuDrepturileLui) {
  suport::DirectorTemporar d;
  const std::string pachet = platforma::Alatura(Folder(d, "descarcari/2.0.15"), "setup.exe");
  const auto creat = CreeazaFisierPrivat(pachet);
  ASSERT_TRUE(creat) << creat.error().text();
  EXPECT_TRUE(*creat);
  EXPECT_EQ(suport::CePotOamenii(pachet), 0ul);
  EXPECT_EQ(suport::CeScriuOamenii(pachet), "");
  // One that is there already is left as it is.
  suport::ScrieFisierTest(pachet, "octeti");
  const auto din = CreeazaFisierPrivat(pachet);
  ASSERT_TRUE(din);
  EXPECT_FALSE(*din);
  EXPECT_EQ(suport::CitesteFisierTest(pachet), "octeti");
}

// The windows' folder is emptied by the system account: a junction planted there must not lead
// it into another folder. Windows removes the junction itself; Wine cannot remove a Unix link
// through its API at all, so there the link stays, and in both cases what it points to is whole.
TEST(DrepturiWindows, StergereaNuUrmeazaLegaturile) {
  suport::DirectorTemporar d;
  const std::string afara = Folder(d, "afara");
  suport::ScrieFisierTest(platforma::Alatura(afara, "ramane"), "x");
  suport::ScrieFisierTest(d.sub("fereastra/1/vidovurodore.exe"), "x");
  const suport::Legatura leg2(afara, d.sub("fereastra/2"));
  const suport::Legatura legAdanc(afara, d.sub("fereastra/1/adanc"));
  ASSERT_TRUE(leg2.facuta());
  ASSERT_TRUE(legAdanc.facuta());

  EXPECT_EQ(StraineIn(d.sub("fereastra"), {"2"}), std::vector<std::string>{"1"});
  // Windows removes both links themselves; Wine can remove neither, and says so.
  (void)StergeFaraLegaturi(d.sub("fereastra/1"));
  (void)StergeFaraLegaturi(d.sub("fereastra/2"));
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(afara, "ramane")), "x");
  EXPECT_FALSE(platforma::Exista(d.sub("fereastra/1/vidovurodore.exe")));
}

}  // namespace
}  // namespace vidovurodore
