// The built program's command line: words, outputs, exit statuses, and service mode stopped by
// SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "tests/e2e/harness.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "vidovurodore/setari.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Cuvinte : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  }
  Rezultat ruleaza(std::vector<std::string> args) {
    auto r = Ruleaza({CaleaVidovurodore(), std::move(args), "", {{"ProgramFiles", pf}}}, 30s);
    EXPECT_TRUE(r);
    return r.value_or(Rezultat{});
  }
  std::string jurnal() const {
    return suport::CitesteFisierTest(platforma::Alatura(dirDate, "vidovurodore.log"));
  }
  suport::DirectorTemporar d;
  std::string pf = d.sub("pf");
  std::string dirDate = platforma::Alatura(pf, "Tolvane Zaruvid/vidovurodore");
};

TEST_F(Cuvinte, IesiriSiCoduri) {
  const std::string versiune = std::string(vidovurodore::setari::versiune) + "\n";
  const std::string utilizare = "utilizare: vidovurodore verifica-pachet <cale>\n";
  struct Caz {
    std::vector<std::string> args;
    int cod;
    std::string iesire, erori;
  };
  const Caz cazuri[] = {
      {{"--versiune"}, 0, versiune, ""},
      {{"--version", "altceva", "inca"}, 0, versiune, ""},
      {{"-versiune"}, 0, versiune, ""},
      {{"verifica-pachet"}, 2, "", utilizare},
      {{"verifica-pachet", "a", "b"}, 2, "", utilizare},
      {{"fereastra"}, 0, "", ""},
      {{"fereastra", "2.0.15", "altceva"}, 0, "", ""},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.args.front() + " +" + std::to_string(c.args.size() - 1));
    const Rezultat r = ruleaza(c.args);
    EXPECT_EQ(r.cod, c.cod);
    EXPECT_EQ(r.iesire, c.iesire);
    EXPECT_EQ(r.erori, c.erori);
  }
  // None of these looks at the data folder.
  EXPECT_FALSE(platforma::Exista(dirDate));
}

TEST_F(Cuvinte, ServiciulSeAdministreazaDeSistem) {
  for (const char* cuvant : {"instaleaza", "opreste", "sterge"}) {
    const Rezultat r = ruleaza({cuvant});
    EXPECT_EQ(r.cod, 1) << cuvant;
    EXPECT_NE(r.erori.find("administrate de sistem"), std::string::npos) << r.erori;
  }
  EXPECT_FALSE(platforma::Exista(dirDate));
}

TEST_F(Cuvinte, GardaCuCuvinteGresite) {
  const Rezultat r = ruleaza({"garda", "2.0.15", "/x/setup.exe"});
  EXPECT_EQ(r.cod, 2);
  EXPECT_NE(jurnal().find(
                " [garda] utilizare: vidovurodore garda <tinta> <pachet> <pachet-vechi|\"\">\n"),
            std::string::npos)
      << jurnal();
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(dirDate, "stare.json")));
}

TEST_F(Cuvinte, ModulServiciuSeOprestePeSigterm) {
  // No server and no agent: each cycle records its failure quickly.
  auto p = Proces::Porneste({CaleaVidovurodore(), {}, "", {{"ProgramFiles", pf}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return platforma::Exista(platforma::Alatura(dirDate, "stare.json")); }, 20s));
  // A second service on the same data folder refuses to run.
  const Rezultat doi = ruleaza({"serviciu"});
  EXPECT_EQ(doi.cod, 1);
  p->cereOprirea();
  EXPECT_EQ(p->asteapta(10s), std::optional<int>(0));
  const std::string j = jurnal();
  EXPECT_NE(j.find("[vidovurodore] " + std::string(vidovurodore::setari::versiune) +
                   " pornit, folderul " + dirDate + "\n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("[vidovurodore] serviciul vidovurodoreului rulează deja\n"), std::string::npos);
  EXPECT_TRUE(j.ends_with("[vidovurodore] oprit\n")) << j;
}

TEST_F(Cuvinte, OprireaInTimpulUnuiCicluIlAsteapta) {
  // The update server answers the manifest after 3 s: SIGTERM lands inside the cycle.
  const std::string server = d.sub("server");
  ASSERT_TRUE(platforma::CreeazaDirector(server, std::filesystem::perms::owner_all));
  auto srv = ServerActualizari::Porneste(server);
  ASSERT_TRUE(srv) << srv.error().text();
  ASSERT_TRUE(srv->control(R"({"*": {"intarziere_ms": 3000}})"));
  auto p = Proces::Porneste({CaleaVidovurodore(), {}, "", {{"ProgramFiles", pf}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !srv->cereri().empty(); }, 20s));
  p->cereOprirea();
  EXPECT_EQ(p->asteapta(15s), std::optional<int>(0));
  // The cycle finished and recorded its outcome before the service stopped.
  EXPECT_TRUE(platforma::Exista(platforma::Alatura(dirDate, "stare.json")));
  EXPECT_TRUE(jurnal().ends_with("[vidovurodore] oprit\n")) << jurnal();
}

TEST_F(Cuvinte, ServiciulRepornitNuIntreabaInainteDeReiaDupa) {
  // The server asks for an hour of quiet; the service is stopped and started again (a crash, a
  // patch night) and its first cycle asks nothing: the hold lives in the state file.
  const std::string server = d.sub("server");
  ASSERT_TRUE(platforma::CreeazaDirector(server, std::filesystem::perms::owner_all));
  auto srv = ServerActualizari::Porneste(server);
  ASSERT_TRUE(srv) << srv.error().text();
  ASSERT_TRUE(srv->control(
      R"({"/descarca/rudad-evorizo/manifest.json": {"stare": 503, "reia_dupa": "3600"}})"));
  const std::string caleStare = platforma::Alatura(dirDate, "stare.json");
  const auto stare = [&] {
    return actualizare::CitesteStarea(caleStare).value_or(actualizare::Stare{});
  };
  const auto serviciu = [&] {
    auto p = Proces::Porneste({CaleaVidovurodore(), {}, "", {{"ProgramFiles", pf}}});
    EXPECT_TRUE(p) << p.error().text();
    return std::move(*p);
  };
  {
    Proces p = serviciu();
    ASSERT_TRUE(AsteaptaPanaCand([&] { return !stare().ServerDupa.zero(); }, 20s)) << jurnal();
    p.cereOprirea();
    EXPECT_EQ(p.asteapta(15s), std::optional<int>(0));
  }
  const actualizare::Stare inainte = stare();
  ASSERT_EQ(srv->cereri().size(), 1u);
  Proces p = serviciu();
  ASSERT_TRUE(AsteaptaPanaCand([&] { return stare().La != inainte.La; }, 20s)) << jurnal();
  p.cereOprirea();
  EXPECT_EQ(p.asteapta(15s), std::optional<int>(0));
  EXPECT_EQ(srv->cereri(), std::vector<std::string>{"GET /descarca/rudad-evorizo/manifest.json"});
  const actualizare::Stare dupa = stare();
  EXPECT_EQ(dupa.ServerDupa, inainte.ServerDupa);
  EXPECT_TRUE(dupa.Motiv.ends_with("; cer manifestul din nou la " + inainte.ServerDupa.rfc3339()))
      << dupa.Motiv;
}

}  // namespace
}  // namespace e2e
