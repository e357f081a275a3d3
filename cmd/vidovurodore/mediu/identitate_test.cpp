// The machine's identity: identifier and name together; without an identifier, a value kept in
// the data folder, never one shared by every such machine.
#include "cmd/vidovurodore/mediu/identitate.h"

#include <gtest/gtest.h>

#include <set>

#include "actualizare/etape.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"

namespace vidovurodore {
namespace {

TEST(Identitate, IdentificatorSiNumeOriValoareaPastrata) {
  suport::DirectorTemporar d;
  const std::string a = d.sub("a"), b = d.sub("b");
  // Clones of one image: one identifier, names of their own.
  const std::string clona1 = IdentitateDin(a, "guid-imagine", "PC-01", true);
  const std::string clona2 = IdentitateDin(a, "guid-imagine", "PC-02", true);
  EXPECT_NE(clona1, clona2);
  EXPECT_EQ(IdentitateDin(b, "guid-imagine", "PC-01", true), clona1);
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(a, kFisierIdentitate)));

  // Without an identifier: a value made once per data folder and kept, one line, written whole.
  const std::string faraId = IdentitateDin(a, "", "PC-01", true);
  const std::string cale = platforma::Alatura(a, kFisierIdentitate);
  ASSERT_TRUE(platforma::Exista(cale));
  EXPECT_EQ(platforma::CitesteFisier(cale).value_or("").size(), 33u);
  EXPECT_EQ(IdentitateDin(a, "", "PC-01", true), faraId);
  EXPECT_NE(IdentitateDin(b, "", "PC-01", true), faraId);
  EXPECT_NE(faraId, clona1);

  // A reader keeps nothing, yet takes what is kept.
  const std::string c = d.sub("c");
  EXPECT_NE(IdentitateDin(c, "", "PC-01", false), IdentitateDin(c, "", "PC-01", false));
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(c, kFisierIdentitate)));
  EXPECT_EQ(IdentitateDin(a, "", "PC-01", false), faraId);

  // A damaged value is made anew.
  ASSERT_TRUE(platforma::ScrieFisier(cale, "nu e o valoare\n", platforma::kMod644));
  const std::string noua = IdentitateDin(a, "", "PC-01", true);
  EXPECT_NE(noua, faraId);
  EXPECT_EQ(IdentitateDin(a, "", "PC-01", true), noua);
}

// Twenty machines without an identifier, each with its own data folder and one name: twenty
// places, not one.
TEST(Identitate, FaraIdentificatorNiciunLocComun) {
  suport::DirectorTemporar d;
  std::set<double> locuri;
  for (int i = 0; i < 20; ++i) {
    const std::string id = IdentitateDin(d.sub("m" + std::to_string(i)), "", "PC", true);
    locuri.insert(actualizare::LoculInFlota(actualizare::kScopEtapa, id, "2.0.16"));
  }
  EXPECT_EQ(locuri.size(), 20u);
}

}  // namespace
}  // namespace vidovurodore
