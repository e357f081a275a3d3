// Whole-file reads and writes, renames over existing files, folder trees.
#include "platforma/fisiere.h"

#include <gtest/gtest.h>

#include "platforma/fisier_scriere.h"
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

// Read in place into room for the file's size: each size around the read sizes comes back whole
// and in order.
TEST(Fisiere, CitesteFisierulIntregLaOriceMarime) {
  suport::DirectorTemporar d;
  for (const std::size_t marime : {0u, 1u, 15u, 16u, 65535u, 65536u, 65537u, (3u << 20) + 7}) {
    std::string continut(marime, '\0');
    for (std::size_t i = 0; i < marime; ++i) continut[i] = static_cast<char>(i * 7 + i / 251);
    const std::string cale = d.sub("f" + std::to_string(marime));
    ASSERT_TRUE(ScrieFisier(cale, continut, fs::perms::owner_read | fs::perms::owner_write));
    auto citit = CitesteFisier(cale);
    ASSERT_TRUE(citit) << marime;
    EXPECT_TRUE(*citit == continut) << marime << ": " << citit->size() << " bytes read";
  }
}

// A file written through a buffer of its own (downloads): pieces smaller and larger than the
// buffer, across a reopening to append, come back whole and in order, also when the last piece
// is flushed by the destructor alone.
TEST(Fisiere, ScriereCuTamponPropriuPastreazaOrdinea) {
  suport::DirectorTemporar d;
  constexpr std::size_t kTampon = 64 * 1024;
  const std::string cale = d.sub("descarcat");
  std::string asteptat;
  const auto bucata = [&](std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>((asteptat.size() + i) * 13 + n);
    asteptat += b;
    return b;
  };
  const auto mod = fs::perms::owner_read | fs::perms::owner_write;
  {
    auto f = FisierScriere::Creeaza(cale, mod, kTampon);
    ASSERT_TRUE(f);
    for (const std::size_t n : {1u, 16384u, 65535u, 65537u, 200000u, 7u}) {
      ASSERT_TRUE(f->scrie(bucata(n)));
    }
    ASSERT_TRUE(f->inchide());
  }
  {
    auto f = FisierScriere::Adauga(cale, mod, kTampon);
    ASSERT_TRUE(f);
    for (const std::size_t n : {16384u, 3u, 70000u, 1000u}) ASSERT_TRUE(f->scrie(bucata(n)));
  }  // closed by the destructor, its last 1,000 bytes still in the buffer
  auto citit = CitesteFisier(cale);
  ASSERT_TRUE(citit);
  EXPECT_TRUE(*citit == asteptat) << citit->size() << " bytes of " << asteptat.size();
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
