// What a standard user of the machine can do against an update, tried as `nobody`: run the
// guard's copy, leave the data folder open to everyone, plant a library beside the guard, put a
// link in the windows' folder, own or open a folder the service runs from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/utilizator_nobody.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
namespace faza = actualizare::faza;
namespace fs = std::filesystem;

mode_t ModulLui(const std::string& cale) {
  struct stat st {};
  return ::stat(cale.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Utilizatori : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
    VIDOVURODORE_CERE(suport::UidNobody() != 0, "needs the user nobody");
  }

  // Scena with "the service runs" for its data folder, 2.0.15 published, the agent idle as
  // `nobody`, so that the first cycle starts the guard.
  struct Pregatita : Scena {
    Pregatita() {
      auto s = ServiciuPornit::Ia(dirDate);
      EXPECT_TRUE(s) << s.error().text();
      if (s) serviciu.emplace(std::move(*s));
      instalatoareleAgentului(0);
      publica(1, pachet15);
    }
    std::string garda() const { return platforma::Alatura(dirDate, "garda"); }
    // The built program as the guard's copy, the way an earlier cycle left it.
    std::string copiaGarzii() const {
      const std::string copie = platforma::Alatura(garda(), "vidovurodore");
      fs::create_directories(platforma::CaleDin(garda()));
      fs::copy_file(platforma::CaleDin(CaleaVidovurodore()), platforma::CaleDin(copie),
                    fs::copy_options::overwrite_existing);
      return copie;
    }
    std::optional<ServiciuPornit> serviciu;
  };
};

TEST_F(Utilizatori, NimicDinCeLasaUnUtilizatorNuOpresteActualizarea) {
  Pregatita t;
  const unsigned nobody = suport::UidNobody();
  // A data folder that already existed open to everyone, downloads folder included.
  fs::create_directories(platforma::CaleDin(platforma::Alatura(t.dirDate, "descarcari")));
  ASSERT_EQ(::chmod(t.dirDate.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(platforma::Alatura(t.dirDate, "descarcari").c_str(), 0777), 0);
  // The guard's copy (0755 in a 0755 folder) run by nobody, as a window that stays up.
  const std::string copie = t.copiaGarzii();
  auto strain = Proces::Porneste({.exe = copie,
                                  .args = {"fereastra", "9.9.9"},
                                  .mediu = {{"ProgramFiles", t.pf}},
                                  .uid = nobody});
  ASSERT_TRUE(strain) << strain.error().text();
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !ProceseleDin(t.garda()).empty(); }, 10s));
  // A library planted beside it, and in the windows' folder a link to a folder of the user's.
  suport::ScrieFisierTest(platforma::Alatura(t.garda(), "libplantat.so"), "x");
  const std::string alLui = t.d.sub("al-lui-nobody");
  suport::ScrieFisierTest(platforma::Alatura(alLui, "ramane"), "x");
  fs::create_directories(platforma::CaleDin(platforma::Alatura(t.garda(), "fereastra")));
  fs::create_directory_symlink(platforma::CaleDin(alLui),
                               platforma::CaleDin(platforma::Alatura(t.garda(), "fereastra/7")));
  t.porneste(R"({"ocupat": 0})", nobody);

  EXPECT_EQ(t.oData().Faza, faza::kInstaleaza) << t.stare().Motiv << "\n" << t.jurnal();
  ASSERT_TRUE(AsteaptaPanaCand([&] { return t.stare().Faza != faza::kInstaleaza; }, 150s))
      << t.jurnal();
  const Stare s = t.stare();
  EXPECT_EQ(s.Faza, faza::kReusit) << s.Motiv << "\n" << t.jurnal();
  EXPECT_EQ(t.jurnal().find("rulează încă"), std::string::npos) << t.jurnal();
  EXPECT_TRUE(strain->traieste()) << "nobody's process is left alone";

  EXPECT_EQ(ModulLui(t.dirDate), 0755u);
  EXPECT_EQ(ModulLui(platforma::Alatura(t.dirDate, "descarcari")), 0700u);
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(t.garda(), "libplantat.so")));
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(alLui, "ramane")), "x");
  // The windows read their copy of the result, not the state file; it follows the state file.
  EXPECT_TRUE(AsteaptaPanaCand(
      [&] {
        return suport::CitesteFisierTest(platforma::Alatura(t.garda(), "fereastra/stare.json")) ==
               suport::CitesteFisierTest(platforma::Alatura(t.dirDate, "stare.json"));
      },
      10s));
}

TEST_F(Utilizatori, LocurileAltoraSuntRefuzateCuMotivInStare) {
  Pregatita t;
  t.porneste(R"({"ocupat": 0})", suport::UidNobody());

  // The program folder above the data folder, open to everyone: the cycle starts no guard.
  ASSERT_EQ(::chmod(t.program.c_str(), 0777), 0);
  Stare s = t.oData();
  EXPECT_EQ(s.Faza, faza::kBlocat);
  // The reason says what to do, with the path.
  EXPECT_EQ(s.Motiv, "garda nu a pornit: folderul " + t.program +
                         " poate fi schimbat și de alții decât root: mod 0777; de făcut, ca root: "
                         "chmod go-w \"" +
                         t.program + "\"");
  ASSERT_EQ(::chmod(t.program.c_str(), 0755), 0);
  const std::string pachet = t.descarcat("2.0.15");
  ASSERT_TRUE(platforma::Exista(pachet));

  // The guard itself, started by hand: beside a library it does not run; with the package's
  // folder owned by another user it runs no installer. Each time the state says why.
  const std::string copie = t.copiaGarzii();
  const auto garda = [&] {
    auto r = Ruleaza(
        {.exe = copie, .args = {"garda", "2.0.15", pachet, ""}, .mediu = {{"ProgramFiles", t.pf}}},
        30s);
    EXPECT_TRUE(r && r->cod == 0);
    return t.stare();
  };
  suport::ScrieFisierTest(platforma::Alatura(t.garda(), "libplantat.so"), "x");
  s = garda();
  EXPECT_EQ(s.Faza, faza::kBlocat);
  EXPECT_EQ(s.Motiv, "garda nu rulează din " + t.garda() +
                         ", care ține și [libplantat.so]: acolo nu are ce căuta decât copia ei");
  platforma::StergeFisier(platforma::Alatura(t.garda(), "libplantat.so"));
  ASSERT_EQ(::chown(platforma::DirectorulLui(pachet).c_str(), suport::UidNobody(), 0), 0);
  s = garda();
  EXPECT_EQ(s.Faza, faza::kBlocat);
  EXPECT_EQ(s.Motiv, "garda nu rulează instalatorul: folderul " + platforma::DirectorulLui(pachet) +
                         " poate fi schimbat și de alții decât root: proprietarul are uid " +
                         std::to_string(suport::UidNobody()) +
                         "; de făcut, ca root: chown root:root \"" +
                         platforma::DirectorulLui(pachet) + "\"");
  EXPECT_EQ(platforma::CitesteFisier(platforma::Alatura(t.program, "instalari.txt")).value_or(""),
            "")
      << "no installer ran";

  // The rollback package is checked as the new one is: the installed version's package in a
  // folder owned by another user stops the guard before anything changes.
  ASSERT_EQ(::chown(platforma::DirectorulLui(pachet).c_str(), 0, 0), 0);
  const std::string vechi =
      platforma::Alatura(platforma::Alatura(platforma::Alatura(t.dirDate, "descarcari"), "2.0.14"),
                         platforma::NumeFisier(pachet));
  suport::ScrieFisierTest(vechi, "x");
  ASSERT_EQ(::chown(platforma::DirectorulLui(vechi).c_str(), suport::UidNobody(), 0), 0);
  auto r = Ruleaza(
      {.exe = copie, .args = {"garda", "2.0.15", pachet, vechi}, .mediu = {{"ProgramFiles", t.pf}}},
      30s);
  EXPECT_TRUE(r && r->cod == 0);
  s = t.stare();
  EXPECT_EQ(s.Faza, faza::kBlocat);
  EXPECT_EQ(s.Motiv,
            "garda nu rulează instalatorul vechi: folderul " + platforma::DirectorulLui(vechi) +
                " poate fi schimbat și de alții decât root: proprietarul are uid " +
                std::to_string(suport::UidNobody()) + "; de făcut, ca root: chown root:root \"" +
                platforma::DirectorulLui(vechi) + "\"");
  EXPECT_EQ(platforma::CitesteFisier(platforma::Alatura(t.program, "instalari.txt")).value_or(""),
            "")
      << "no installer ran";
}

}  // namespace
}  // namespace e2e
