// Whole-file reads and writes, renames over existing files, folder trees.
#include "platforma/fisiere.h"

#include <gtest/gtest.h>

#include "tests/suport/director_temporar.h"

namespace platforma {
namespace {

TEST(Fisiere, ScrieCitesteRedenumesteSterge) {
  suport::DirectorTemporar d;
  const std::string a = d.sub("ă ș.txt"), b = d.sub("b.txt");
  ASSERT_TRUE(ScrieFisier(a, "unu", fs::perms::owner_read | fs::perms::owner_write));
  ASSERT_TRUE(ScrieFisier(b, "doi doi", fs::perms::owner_read | fs::perms::owner_write));
  ASSERT_TRUE(ScrieFisier(b, "trei", fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_EQ(*CitesteFisier(b), "trei");
  ASSERT_TRUE(Redenumeste(a, b));
  EXPECT_EQ(*CitesteFisier(b), "unu");
  EXPECT_FALSE(Exista(a));
  StergeFisier(b);
  auto lipsa = CitesteFisier(b);
  ASSERT_FALSE(lipsa);
  EXPECT_EQ(lipsa.error().fel(), Fel::Negasit);
  EXPECT_NE(lipsa.error().text().find(b), std::string::npos);
  EXPECT_FALSE(Redenumeste(a, b));
}

TEST(Fisiere, DirectorCuParinti) {
  suport::DirectorTemporar d;
  const std::string adanc = Alatura(d.sub("a"), "b/c");
  ASSERT_TRUE(CreeazaDirector(adanc, fs::perms::owner_all));
  EXPECT_TRUE(fs::is_directory(CaleDin(adanc)));
  ASSERT_TRUE(CreeazaDirector(adanc, fs::perms::owner_all));
  ASSERT_TRUE(ScrieFisier(d.sub("fisier"), "", fs::perms::owner_read));
  EXPECT_FALSE(CreeazaDirector(Alatura(d.sub("fisier"), "sub"), fs::perms::owner_all));
  EXPECT_EQ(NumeFisier(Alatura(adanc, "setup.exe")), "setup.exe");
  EXPECT_EQ(DirectorulLui(Alatura(adanc, "setup.exe")), adanc);
}

}  // namespace
}  // namespace platforma
