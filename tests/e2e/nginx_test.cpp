// A whole update from a real web server: the publisher's tool makes the folder (both versions, the
// build's key, verified with both build keys), nginx serves it on loopback, and the built
// program's cycles and guard take the agent from 2.0.14 to 2.0.15.
#include <gtest/gtest.h>
#include <httplib.h>
#include <pwd.h>

#include <algorithm>

#include "tests/e2e/publicare.h"
#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;

class Nginx : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
    VIDOVURODORE_CERE(!CaleaNginx().empty(), "needs nginx (scripts/pregateste.sh installs it)");
  }
};

TEST_F(Nginx, ActualizareIntreagaDinDosarulUnelteiServitDeNginx) {
  Scena t;
  t.instalatoareleAgentului(0);
  const std::string mac = t.d.sub("agent.pkg");
  suport::ScrieFisierTest(mac, "pachetul mac");
  for (const auto& [v, pachet] : {std::pair{"2.0.14", t.pachet14}, {"2.0.15", t.pachet15}}) {
    auto r = Publica({"adauga", t.server, v, pachet, mac, "--canal", "toti"});
    ASSERT_TRUE(r) << r.error().text();
  }
  auto semnat = Publica({"semneaza", t.server, CaleaCheii(1)});
  ASSERT_TRUE(semnat) << semnat.error().text();
  auto verificat =
      Publica({"verifica", t.server, CheiaPublicaDeTest(1) + ";" + CheiaPublicaDeTest(2)});
  ASSERT_TRUE(verificat) << verificat.error().text();
  EXPECT_EQ(*verificat, "manifest valid: seq 2, 2 versiuni\n");

  auto nginx = e2e::Nginx::Porneste(t.server, t.d.sub("nginx"));
  ASSERT_TRUE(nginx) << nginx.error().text();
  auto serviciu = ServiciuPornit::Ia(t.dirDate);
  ASSERT_TRUE(serviciu) << serviciu.error().text();
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_TRUE(AgentFals::Instaleaza(t.program, "2.0.14", R"({"ocupat": 1})"));
  auto agent = AgentFals::Porneste(t.program, kPortAgent, true, nobody->pw_uid);
  ASSERT_TRUE(agent) << agent.error().text();

  Stare s = t.oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kAsteaptaLiber) << s.Motiv;
  EXPECT_EQ(s.SeqMaxim, 2u);
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(t.program, R"({"ocupat": 0})"));
  s = t.oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kInstaleaza) << s.Motiv;
  EXPECT_TRUE(
      AsteaptaPanaCand([&] { return t.stare().Faza != actualizare::faza::kInstaleaza; }, 150s))
      << t.jurnal();
  s = t.stare();
  EXPECT_EQ(s.Faza, actualizare::faza::kReusit) << s.Motiv;
  EXPECT_EQ(s.Instalata, "2.0.15");
  EXPECT_EQ(SanatateaAgentului().versiune, "2.0.15");

  // What the client fetched, in the layout the tool wrote: base + "/" + version + "/windows".
  const auto cereri = nginx->cereri();
  for (const char* c : {"GET /descarca/rudad-evorizo/manifest.json 200",
                        "GET /descarca/rudad-evorizo/manifest.json.sig 200",
                        "GET /descarca/rudad-evorizo/2.0.15/windows 200",
                        "GET /descarca/rudad-evorizo/2.0.14/windows 200"}) {
    EXPECT_NE(std::find(cereri.begin(), cereri.end(), c), cereri.end()) << c;
  }
  EXPECT_EQ(std::count_if(cereri.begin(), cereri.end(),
                          [](const std::string& c) { return !c.ends_with(" 200"); }),
            0);
}

// What a cache between the server and the fleet is told: the manifest and its signature are
// asked of the server at every use, a package is kept for good.
TEST(NginxAntete, ManifestulNeretinutPacheteleImutabile) {
  VIDOVURODORE_CERE(!CaleaNginx().empty(), "needs nginx (scripts/pregateste.sh installs it)");
  suport::DirectorTemporar d;
  const std::string server = d.sub("server");
  for (const char* f : {"manifest.json", "manifest.json.sig", "2.0.15/windows"}) {
    std::filesystem::create_directories(
        platforma::CaleDin(platforma::DirectorulLui(Alatura(server, f))));
    suport::ScrieFisierTest(Alatura(server, f), f);
  }
  auto nginx = e2e::Nginx::Porneste(server, d.sub("nginx"), PortLiber());
  ASSERT_TRUE(nginx) << nginx.error().text();
  const std::string baza = nginx->baza();
  const auto cale = baza.find("/descarca/");
  httplib::Client c(baza.substr(0, cale));
  struct Caz {
    const char* fisier;
    const char* cacheControl;
  };
  for (const Caz& k : {Caz{"manifest.json", "no-cache"}, Caz{"manifest.json.sig", "no-cache"},
                       Caz{"2.0.15/windows", "public, max-age=31536000, immutable"}}) {
    SCOPED_TRACE(k.fisier);
    const auto r = c.Get(baza.substr(cale) + "/" + k.fisier);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, k.fisier);
    EXPECT_EQ(r->get_header_value("Cache-Control"), k.cacheControl);
  }
}

}  // namespace
}  // namespace e2e
