// New owner-only files: written whole, never over an existing file, nothing left on a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platforma/fisier_atomic.h"
#include "tests/suport/director_temporar.h"

namespace platforma {
namespace {

// The names in the folder, side files included.
std::vector<std::string> Nume(const suport::DirectorTemporar& d) {
  std::vector<std::string> r;
  for (const auto& f : fs::directory_iterator(d.cale())) r.push_back(TextCale(f.path().filename()));
  std::sort(r.begin(), r.end());
  return r;
}

TEST(ScrieSecretNou, ScrieODataSiNuInlocuiesteNimic) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("cheie.pem");
  ASSERT_TRUE(ScrieSecretNou(cale, "secret 1"));
  EXPECT_EQ(suport::CitesteFisierTest(cale), "secret 1");

  auto iar = ScrieSecretNou(cale, "secret 2");
  ASSERT_FALSE(iar);
  EXPECT_EQ(iar.error().text(), "fișierul " + cale + " există deja");
  EXPECT_EQ(suport::CitesteFisierTest(cale), "secret 1");
  EXPECT_EQ(Nume(d), std::vector<std::string>{"cheie.pem"});

  auto faraFolder = ScrieSecretNou(d.sub("lipsa/cheie.pem"), "secret");
  EXPECT_FALSE(faraFolder);
  EXPECT_EQ(Nume(d), std::vector<std::string>{"cheie.pem"});
}

}  // namespace
}  // namespace platforma
