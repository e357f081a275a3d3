// What another user of the machine can do to the data folder and the places the service runs
// from, tried with real modes, owners and links (the cases with another owner need root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cmd/vidovurodore/os/cazuri_drepturi_test.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisiere.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

void Mod(const std::string& cale, mode_t mod) {
  ASSERT_EQ(::chmod(cale.c_str(), mod), 0) << cale;
}

mode_t ModulLui(const std::string& cale) {
  struct stat st {};
  EXPECT_EQ(::lstat(cale.c_str(), &st), 0) << cale;
  return st.st_mode & 07777;
}

std::string Folder(const suport::DirectorTemporar& d, const std::string& nume, mode_t mod) {
  const std::string cale = d.sub(nume);
  fs::create_directories(platforma::CaleDin(cale));
  Mod(cale, mod);
  return cale;
}

TEST(DrepturiPosix, VerificaProprietariiSiModurileDeLaRadacina) {
  VIDOVURODORE_CERE(::geteuid() == 0, "other owners need root");
  suport::DirectorTemporar d;
  const std::vector<CazDrepturi> cazuri = {
      {"0755 al lui root", [&] { return Folder(d, "bun", 0755); }, false, ""},
      {"oricine scrie", [&] { return Folder(d, "deschis", 0777); }, false,
       "folderul " + d.sub("deschis") +
           " poate fi schimbat și de alții decât root: mod 0777; de făcut, ca root: chmod go-w \"" +
           d.sub("deschis") + "\""},
      {"un grup străin scrie",
       [&] {
         const std::string f = Folder(d, "grup", 0775);
         EXPECT_EQ(::chown(f.c_str(), 0, kNobody), 0);
         return f;
       },
       false, "mod 0775"},
      {"grupul lui root scrie", [&] { return Folder(d, "grup0", 0775); }, false, ""},
      {"al altcuiva",
       [&] {
         const std::string f = Folder(d, "strain", 0755);
         EXPECT_EQ(::chown(f.c_str(), kNobody, kNobody), 0);
         return f;
       },
       false,
       "folderul " + d.sub("strain") +
           " poate fi schimbat și de alții decât root: proprietarul are uid 65534; de făcut, ca "
           "root: chown root:root \"" +
           d.sub("strain") + "\""},
      {"un folder de deasupra deschis tuturor",
       [&] {
         Folder(d, "sus", 0777);
         return Folder(d, "sus/jos", 0755);
       },
       false, "folderul " + d.sub("sus") + " poate fi schimbat"},
      {"un folder de deasupra lipicios, ca /tmp",
       [&] {
         Folder(d, "lipicios", 01777);
         return Folder(d, "lipicios/jos", 0755);
       },
       false, ""},
      {"ținta însăși lipicioasă", [&] { return Folder(d, "tinta-lipicioasa", 01777); }, false,
       "mod 1777"},
      {"o legătură pe drum",
       [&] {
         Folder(d, "adevarat/jos", 0755);
         fs::create_directory_symlink(platforma::CaleDin(d.sub("adevarat")),
                                      platforma::CaleDin(d.sub("leg")));
         return d.sub("leg/jos");
       },
       false, "folderul " + d.sub("leg") + " e o legătură simbolică"},
      {"fișier 0644",
       [&] {
         suport::ScrieFisierTest(d.sub("f/bun.exe"), "x");
         Mod(d.sub("f/bun.exe"), 0644);
         return d.sub("f/bun.exe");
       },
       true, ""},
      {"fișier scris de oricine",
       [&] {
         suport::ScrieFisierTest(d.sub("g/rau.exe"), "x");
         Mod(d.sub("g/rau.exe"), 0666);
         return d.sub("g/rau.exe");
       },
       true,
       "fișierul " + d.sub("g/rau.exe") + " poate fi schimbat și de alții decât root: mod 0666"},
      {"fișier bun într-un folder deschis",
       [&] {
         suport::ScrieFisierTest(d.sub("h/bun.exe"), "x");
         Mod(d.sub("h"), 0777);
         return d.sub("h/bun.exe");
       },
       true, "folderul " + d.sub("h") + " poate fi schimbat"},
  };
  VerificaCazurile(cazuri);
}

// The check run by a user (diagnostic) judges as the service does: what that user owns is not
// trusted because it is theirs. Run in a child that becomes nobody.
TEST(DrepturiPosix, UtilizatorulCareVerificaNuEsteDeIncredere) {
  VIDOVURODORE_CERE(::geteuid() == 0, "another user needs root");
  suport::DirectorTemporar d;
  Mod(platforma::TextCale(d.cale()), 0755);
  const std::string al = Folder(d, "al-lui", 0755);
  ASSERT_EQ(::chown(al.c_str(), kNobody, kNobody), 0);
  const std::string bun = Folder(d, "bun", 0755);
  const pid_t copil = ::fork();
  ASSERT_GE(copil, 0);
  if (copil == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
    const auto r = VerificaFolderul(al);
    const bool refuzat =
        !r && r.error().text().find("proprietarul are uid 65534") != std::string::npos;
    ::_exit((refuzat ? 0 : 1) | (VerificaFolderul(bun) ? 0 : 2));
  }
  int stare = 0;
  ASSERT_EQ(::waitpid(copil, &stare, 0), copil);
  ASSERT_TRUE(WIFEXITED(stare));
  EXPECT_EQ(WEXITSTATUS(stare), 0) << "1: its own folder trusted; 2: root's refused";
}

TEST(DrepturiPosix, ModurileSePunSiPeCeExistaDeja) {
  suport::DirectorTemporar d;
  const std::string dir = d.sub("vidovurodore");
  const LocurileDatelor l{.dir = dir,
                          .ferestre = platforma::Alatura(dir, "garda/fereastra"),
                          .descarcari = platforma::Alatura(dir, "descarcari")};
  // What a user could leave behind in a folder that was once open to everyone.
  for (const char* f : {"", "descarcari", "descarcari/2.0.15", "garda"}) {
    Folder(d, std::string("vidovurodore/") + f, 0777);
  }
  const auto fisier = [&](const std::string& nume, mode_t mod) {
    suport::ScrieFisierTest(platforma::Alatura(dir, nume), "x");
    Mod(platforma::Alatura(dir, nume), mod);
  };
  fisier("stare.json", 0666);
  fisier("vidovurodore.log", 0666);
  fisier("descarcari/2.0.15/setup.exe", 0766);
  fisier("garda/vidovurodore", 0777);
  // A link to a folder outside: neither it nor what it holds is touched.
  const std::string afara = Folder(d, "afara", 0777);
  suport::ScrieFisierTest(platforma::Alatura(afara, "al-altcuiva"), "x");
  Mod(platforma::Alatura(afara, "al-altcuiva"), 0666);
  fs::create_directory_symlink(platforma::CaleDin(afara),
                               platforma::CaleDin(d.sub("vidovurodore/leg")));

  ASSERT_TRUE(AplicaDrepturile(l));

  const std::vector<std::pair<std::string, mode_t>> asteptate = {
      {"", 0755},
      {"descarcari", 0700},
      {"descarcari/2.0.15", 0700},
      {"descarcari/2.0.15/setup.exe", 0700},
      {"garda", 0755},
      {"garda/fereastra", 0755},
      {"garda/vidovurodore", 0755},
      {"stare.json", 0644},
      {"vidovurodore.log", 0644},
  };
  for (const auto& [nume, mod] : asteptate) {
    EXPECT_EQ(ModulLui(platforma::Alatura(dir, nume)), mod) << nume;
  }
  EXPECT_EQ(ModulLui(afara), 0777u);
  EXPECT_EQ(ModulLui(platforma::Alatura(afara, "al-altcuiva")), 0666u);
  EXPECT_TRUE(VerificaFolderul(platforma::Alatura(dir, "garda")));
}

// A package is born with the mode the walk gives it, whatever the mask; one already there is
// left as it is.
TEST(DrepturiPosix, PachetulSeNasteCuModulLui) {
  suport::DirectorTemporar d;
  const std::string pachet = platforma::Alatura(Folder(d, "descarcari", 0700), "setup.exe");
  const mode_t masca = ::umask(0);
  const auto creat = CreeazaFisierPrivat(pachet);
  ::umask(masca);
  ASSERT_TRUE(creat) << creat.error().text();
  EXPECT_TRUE(*creat);
  EXPECT_EQ(ModulLui(pachet), 0600u);
  suport::ScrieFisierTest(pachet, "octeti");
  const auto din = CreeazaFisierPrivat(pachet);
  ASSERT_TRUE(din);
  EXPECT_FALSE(*din);
  EXPECT_EQ(suport::CitesteFisierTest(pachet), "octeti");
}

TEST(DrepturiPosix, StergereaNuUrmeazaLegaturile) {
  suport::DirectorTemporar d;
  const std::string afara = Folder(d, "afara", 0755);
  suport::ScrieFisierTest(platforma::Alatura(afara, "ramane"), "x");
  const std::string vechi = Folder(d, "fereastra/1", 0755);
  suport::ScrieFisierTest(platforma::Alatura(vechi, "vidovurodore"), "x");
  fs::create_directory_symlink(platforma::CaleDin(afara), platforma::CaleDin(d.sub("fereastra/2")));
  fs::create_directory_symlink(platforma::CaleDin(afara),
                               platforma::CaleDin(platforma::Alatura(vechi, "adanc")));
  fs::create_symlink(platforma::CaleDin(platforma::Alatura(afara, "ramane")),
                     platforma::CaleDin(platforma::Alatura(vechi, "fisier")));

  EXPECT_EQ(StraineIn(d.sub("fereastra"), {"2"}), std::vector<std::string>{"1"});
  for (const char* n : {"1", "2"}) {
    const auto r = StergeFaraLegaturi(d.sub(std::string("fereastra/") + n));
    EXPECT_TRUE(r) << r.error().text();
  }
  EXPECT_TRUE(StraineIn(d.sub("fereastra"), {}).empty());
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(afara, "ramane")), "x");
}

TEST(DrepturiPosix, JurnalulNuScriePrintrOLegatura) {
  suport::DirectorTemporar d;
  const std::string tinta = d.sub("altundeva");
  suport::ScrieFisierTest(tinta, "al altcuiva\n");
  const std::string dir = Folder(d, "date", 0755);
  fs::create_symlink(platforma::CaleDin(tinta),
                     platforma::CaleDin(platforma::Alatura(dir, "vidovurodore.log")));
  jurnal j(platforma::Alatura(dir, "vidovurodore.log"));
  EXPECT_TRUE(j.Write("2026/12/16 10:00:00 [vidovurodore] rând\n"));
  j.inchide();
  EXPECT_EQ(suport::CitesteFisierTest(tinta), "al altcuiva\n");
}

}  // namespace
}  // namespace vidovurodore
