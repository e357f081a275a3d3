// Target choice over the examples' manifest.
#include "actualizare/tinta.h"

#include <gtest/gtest.h>

namespace actualizare {
namespace {

// "toti" 2.0.15, "proba" 2.0.16; versions 2.0.14 to 2.0.16 and 2.0.13, which no channel names.
Manifest Exemplu(std::vector<std::string> retrase = {}) {
  Manifest m;
  m.Canale = {{"toti", "2.0.15"}, {"proba", "2.0.16"}};
  for (const char* v : {"2.0.13", "2.0.14", "2.0.15", "2.0.16"}) m.Versiuni[v] = {};
  m.Retrase = std::move(retrase);
  return m;
}

TEST(AlegeTinta, Tabel) {
  struct Caz {
    const char* nume;
    std::vector<std::string> retrase;
    const char *canal, *instalata, *broker;
    const char *tinta, *motiv;
  };
  const Caz cazuri[] = {
      {"instalata necunoscuta",
       {},
       "toti",
       "",
       "",
       "",
       "versiunea instalată nu se poate compara cu manifestul: "},
      {"instalata fara forma",
       {},
       "toti",
       "2.0",
       "2.0.16",
       "",
       "versiunea instalată nu se poate compara cu manifestul: 2.0"},
      {"canalul toti", {}, "toti", "2.0.14", "", "2.0.15", "versiunea canalului toti"},
      {"canal gol", {}, "", "2.0.14", "", "2.0.15", "versiunea canalului toti"},
      {"canal necunoscut", {}, "beta", "2.0.14", "", "2.0.15", "versiunea canalului toti"},
      {"canalul proba", {}, "proba", "2.0.14", "", "2.0.16", "versiunea canalului proba"},
      {"la zi", {}, "toti", "2.0.15", "", "", "la zi pe canalul toti"},
      {"broker spre alt canal", {}, "toti", "2.0.14", "2.0.16", "2.0.16", "cerută de broker"},
      {"broker cere instalata",
       {},
       "toti",
       "2.0.14",
       "2.0.14",
       "2.0.15",
       "versiunea canalului toti"},
      {"broker spre versiune fara canal",
       {},
       "toti",
       "2.0.12",
       "2.0.13",
       "2.0.15",
       "versiunea canalului toti"},
      {"broker spre versiune nepublicata",
       {},
       "toti",
       "2.0.14",
       "2.0.99",
       "2.0.15",
       "versiunea canalului toti"},
      {"fara coborare", {}, "toti", "2.0.16", "", "", "la zi pe canalul toti"},
      {"coborare de pe retrasa",
       {"2.0.16"},
       "toti",
       "2.0.16",
       "",
       "2.0.15",
       "versiunea canalului toti"},
      {"retrasa ignorata si de broker si de canal",
       {"2.0.15"},
       "toti",
       "2.0.14",
       "2.0.15",
       "",
       "la zi pe canalul toti"},
      {"de pe retrasa, brokerul spre versiune fara canal",
       {"2.0.16"},
       "toti",
       "2.0.16",
       "2.0.14",
       "2.0.15",
       "versiunea canalului toti"},
      {"acelasi numar scris altfel, instalata retrasa",
       {"2.00.15"},
       "toti",
       "2.00.15",
       "",
       "2.0.15",
       "versiunea canalului toti"},
      {"acelasi numar scris altfel", {}, "toti", "2.00.15", "", "", "la zi pe canalul toti"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const auto [tinta, motiv] = AlegeTinta(Exemplu(c.retrase), c.canal, c.instalata, c.broker);
    EXPECT_EQ(tinta, c.tinta);
    EXPECT_EQ(motiv, c.motiv);
  }
}

TEST(AlegeTinta, CanalCunoscutCuValoareGoalaNuCadePeToti) {
  Manifest m = Exemplu();
  m.Canale["vastorel"] = "";
  EXPECT_EQ(AlegeTinta(m, "vastorel", "2.0.14", ""),
            (std::pair<std::string, std::string>{"", "la zi pe canalul vastorel"}));
}

}  // namespace
}  // namespace actualizare
