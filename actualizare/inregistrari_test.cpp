// The data folder's path and the two validation patterns.
#include "actualizare/inregistrari.h"

#include <gtest/gtest.h>

#include "actualizare/tipare.h"
#include "platforma/fisiere.h"

namespace actualizare {
namespace {

TEST(Director, DinProgramFiles) {
  const std::string implicit = platforma::DirectorProgrameImplicit();
  const std::string asteptat =
      platforma::Alatura(platforma::Alatura(implicit, "Tolvane Zaruvid"), "vidovurodore");
  EXPECT_EQ(DirectorDin(""), asteptat);
  const std::string sep(1, char(platforma::fs::path::preferred_separator));
  const std::string baza = platforma::TextCale(platforma::fs::temp_directory_path() / "Apps");
  const std::string dir = baza + sep + "Tolvane Zaruvid" + sep + "vidovurodore";
  EXPECT_EQ(DirectorDin(baza), dir);
  EXPECT_EQ(DirectorDin(baza + sep), dir);
  EXPECT_EQ(DirectorDin(baza + sep + sep), dir);
}

TEST(Director, ImplicitulUrmeazaMediul) {
  const std::string inainte = platforma::VariabilaMediu("ProgramFiles");
  const std::string dir = DirectorImplicit();
  EXPECT_EQ(dir, DirectorDin(inainte));
  EXPECT_EQ(CaleStareImplicita(), platforma::Alatura(dir, "stare.json"));
}

TEST(Tipare, Versiune) {
  for (const char* bun : {"2.0.15", "02.0.15", "0.0.0", "123456789012345678901234.1.1"}) {
    EXPECT_TRUE(reVersiune.potriveste(bun)) << bun;
  }
  for (const char* rau : {"2.0", "2.0.15.1", "v2.0.15", " 2.0.15", "2.0.15\n", "", "2..15",
                          "2.0.15 ", "-2.0.15", "+2.0.15", "2.0.1a", "٢.0.15"}) {
    EXPECT_FALSE(reVersiune.potriveste(rau)) << rau;
  }
}

TEST(Tipare, Sha256) {
  EXPECT_TRUE(reSHA256.potriveste(std::string(64, 'f')));
  EXPECT_TRUE(
      reSHA256.potriveste("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  for (const std::string& rau : {std::string(64, 'F'), std::string(63, 'a'), std::string(65, 'a'),
                                 std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(reSHA256.potriveste(rau)) << rau;
  }
}

}  // namespace
}  // namespace actualizare
