// The log file: first line, rotation at the cap, files that cannot be created or opened.
#include "cmd/vidovurodore/os/jurnal_fisier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;
using suport::CitesteFisierTest;
using suport::ScrieFisierTest;

const std::regex kLinieDatata(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \[vidovurodore\] pornit\n)");

// The process-wide logger is shared by every test: put it back to standard error.
class JurnalFisier : public ::testing::Test {
 protected:
  void TearDown() override { platforma::SeteazaIesireaJurnalului(nullptr); }
  suport::DirectorTemporar d;
};

TEST_F(JurnalFisier, PrimaLinieCreeazaFisierulDoarCuEa) {
  const std::string dir = d.sub("Tolvane Zaruvid/vidovurodore");
  auto inchide = pornesteJurnalul(dir);
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(dir, "vidovurodore.log")))
      << "the file is opened only by the first line";
  ::testing::internal::CaptureStderr();
  platforma::Jurnal("[vidovurodore] pornit");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  inchide();
  const std::string continut = CitesteFisierTest(platforma::Alatura(dir, "vidovurodore.log"));
  EXPECT_TRUE(std::regex_match(continut, kLinieDatata)) << continut;
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(dir, "vidovurodore.log.1")));
}

TEST_F(JurnalFisier, Rotatie) {
  const std::string linie76 = std::string(75, 'l') + "\n";
  struct Caz {
    const char* nume;
    std::int64_t initial;  // bytes already in the log file
    bool unuEFolder;       // ".1" is a non-empty folder, so the rename fails
    std::vector<std::string> linii;
    std::int64_t marimeUnu;  // -1: ".1" is not a file
    std::string sfarsitUnu;  // how ".1" ends
    std::string log;         // the tail of the log file
    std::int64_t marimeLog;
  };
  const Caz cazuri[] = {
      // Open and 76 bytes short after the first line: 76 bytes fit exactly, the
      // next line rotates and replaces the older ".1".
      {"la plafon",
       kPlafonJurnal - 76 - 6,
       false,
       {"prima\n", linie76, "x\n"},
       kPlafonJurnal,
       linie76,
       "x\n",
       2},
      {"peste plafon de la pornire",
       kPlafonJurnal + 10,
       false,
       {"a\n", "b\n"},
       kPlafonJurnal + 12,
       "a\n",
       "b\n",
       2},
      {"redenumirea esueaza",
       kPlafonJurnal + 10,
       true,
       {"a\n", "b\n", "c\n"},
       -1,
       "",
       "a\nb\nc\n",
       kPlafonJurnal + 16},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    suport::DirectorTemporar dt;
    const std::string cale = dt.sub("vidovurodore.log");
    ScrieFisierTest(cale, std::string(static_cast<std::size_t>(c.initial), 'z'));
    if (c.unuEFolder) {
      ScrieFisierTest(dt.sub("vidovurodore.log.1/ocupat"), "x");
    } else {
      ScrieFisierTest(cale + ".1", "vechi\n");
    }
    jurnal j(cale);
    for (const auto& l : c.linii) {
      auto r = j.Write(l);
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(*r, l.size());
    }
    j.inchide();
    const std::string log = CitesteFisierTest(cale);
    EXPECT_EQ(static_cast<std::int64_t>(log.size()), c.marimeLog);
    EXPECT_TRUE(log.ends_with(c.log));
    if (c.marimeUnu < 0) {
      EXPECT_TRUE(fs::is_directory(platforma::CaleDin(cale + ".1")));
    } else {
      const std::string unu = CitesteFisierTest(cale + ".1");
      EXPECT_EQ(static_cast<std::int64_t>(unu.size()), c.marimeUnu);
      EXPECT_TRUE(unu.ends_with(c.sfarsitUnu));
    }
  }
}

TEST_F(JurnalFisier, FolderulNuSePoateCreaLiniileMergLaStderr) {
  ScrieFisierTest(d.sub("fisier"), "nu e folder");
  const std::string dir = platforma::Alatura(d.sub("fisier"), "vidovurodore");
  auto inchide = pornesteJurnalul(dir);
  ::testing::internal::CaptureStderr();
  platforma::Jurnal("[vidovurodore] pornit");
  const std::string err = ::testing::internal::GetCapturedStderr();
  inchide();
  EXPECT_TRUE(std::regex_match(err, kLinieDatata)) << err;
  EXPECT_FALSE(platforma::Exista(dir));
}

TEST_F(JurnalFisier, FisierulNuSePoateDeschideLiniileSePierd) {
  const std::string cale = d.sub("vidovurodore.log");
  fs::create_directories(platforma::CaleDin(cale));
  jurnal j(cale);
  auto r = j.Write("pierdut\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 8u);

  auto inchide = pornesteJurnalul(d.cale().string());
  ::testing::internal::CaptureStderr();
  platforma::Jurnal("[vidovurodore] pornit");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  inchide();
  EXPECT_TRUE(fs::is_empty(platforma::CaleDin(cale)));
}

}  // namespace
}  // namespace vidovurodore
