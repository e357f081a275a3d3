// Tests of the stop request: which events, in which order, and when it counts as sent.
#include "actualizare/primitive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace actualizare {
namespace {

using platforma::Esec;

TEST(EvenimenteDeSemnalat, SesiuniDistincteApoiCelGlobal) {
  struct Caz {
    std::string nume;
    std::vector<std::string> sesiuni;
    std::vector<std::string> evenimente;
  };
  const std::vector<Caz> cazuri = {
      {"nicio sesiune", {}, {"Global\\TolvaneVadedarOprire"}},
      {"doar sesiunea 0", {"", ""}, {"Global\\TolvaneVadedarOprire"}},
      {"repetate și goale sărite, în ordinea apariției",
       {"2", "2", "", "5", "2"},
       {"Global\\TolvaneVadedarOprire-2", "Global\\TolvaneVadedarOprire-5",
        "Global\\TolvaneVadedarOprire"}},
      {"ordinea listei, nu a numerelor",
       {"10", "3"},
       {"Global\\TolvaneVadedarOprire-10", "Global\\TolvaneVadedarOprire-3",
        "Global\\TolvaneVadedarOprire"}},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(EvenimenteDeSemnalat(c.sesiuni), c.evenimente) << c.nume;
  }
}

// A signaller that records the names it is given and fails those it is told to.
struct SemnalizatorFals {
  std::set<std::string> esueaza;
  std::vector<std::string> primite;
  auto functie() {
    return [this](const std::string& nume) -> Poate<void> {
      primite.push_back(nume);
      if (esueaza.contains(nume)) return Esec("nu există", platforma::Fel::Negasit);
      return {};
    };
  }
};

TEST(SemnaleazaOprirea, UnSingurEvenimentReusitAjunge) {
  SemnalizatorFals s;
  s.esueaza = {"Global\\TolvaneVadedarOprire-2", "Global\\TolvaneVadedarOprire-5"};
  EXPECT_TRUE(SemnaleazaOprirea({"2", "2", "", "5"}, s.functie()));
  EXPECT_EQ(s.primite, (std::vector<std::string>{"Global\\TolvaneVadedarOprire-2",
                                                 "Global\\TolvaneVadedarOprire-5",
                                                 "Global\\TolvaneVadedarOprire"}));
}

TEST(SemnaleazaOprirea, FaraNiciunReusitEroarileSeAduna) {
  SemnalizatorFals s;
  s.esueaza = {"Global\\TolvaneVadedarOprire-2", "Global\\TolvaneVadedarOprire"};
  const Poate<void> r = SemnaleazaOprirea({"2"}, s.functie());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Global\\TolvaneVadedarOprire-2: nu există\nGlobal\\TolvaneVadedarOprire: nu există");
  EXPECT_TRUE(r.error().este(platforma::Fel::Negasit));

  s.primite.clear();
  const Poate<void> doarGlobal = SemnaleazaOprirea({""}, s.functie());
  ASSERT_FALSE(doarGlobal);
  EXPECT_EQ(doarGlobal.error().text(), "Global\\TolvaneVadedarOprire: nu există");
  EXPECT_EQ(s.primite, std::vector<std::string>{"Global\\TolvaneVadedarOprire"});
}

}  // namespace
}  // namespace actualizare
