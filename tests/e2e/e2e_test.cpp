// The end-to-end fakes against real HTTP on loopback: the agent and the update server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "actualizare/liber.h"
#include "actualizare/manifest.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/e2e/harness.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using platforma::Json;
using suport::CitesteFisierTest;
using suport::ScrieFisierTest;

Json JsonDin(const RaspunsHttp& r) {
  auto j = platforma::ParseazaJson(r.corp);
  return j ? *j : Json();
}

class AgentulFals : public ::testing::Test {
 protected:
  suport::DirectorTemporar d;
  const std::string program = d.sub("Tolvane Zaruvid");
  // The port the first copy a test starts has bound: any that was free.
  int port = 0;
};

TEST_F(AgentulFals, RaspundeDinFisiereleLui) {
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15", R"({
      "broker_conectat": true, "ocupat": 2, "ultima_cerere_la": 1765000000,
      "fereastra_deschisa": true, "tinta": "2.0.16", "canal": "proba"})"));
  auto agent = AgentFals::Porneste(program, port);
  ASSERT_TRUE(agent) << agent.error().text();
  port = agent->port();

  auto r = Get(port, "/api/health");
  EXPECT_EQ(r.stare, 200);
  EXPECT_EQ(JsonDin(r), (Json{{"version", "2.0.15"},
                              {"broker_conectat", true},
                              {"sesiune", std::to_string(::getuid())},
                              {"ocupat", 2},
                              {"ultima_cerere_la", 1765000000},
                              {"fereastra_deschisa", true}}));
  r = Get(port, "/api/actualizare");
  EXPECT_EQ(r.stare, 200);
  EXPECT_EQ(JsonDin(r), (Json{{"tinta", "2.0.16"}, {"canal", "proba"}}));
  EXPECT_EQ(Get(port, "/api/altceva").stare, 404);

  // Answers follow the file live; the version served stays the one read at start,
  // while the version switch reads what an installer put there since.
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(program, R"({"ocupat": 0})"));
  ScrieFisierTest(platforma::Alatura(program, "versiune.txt"), "2.0.16\n");
  const Json sanatate = JsonDin(Get(port, "/api/health"));
  EXPECT_EQ(sanatate["ocupat"], 0);
  EXPECT_EQ(sanatate["broker_conectat"], false);
  EXPECT_EQ(sanatate["version"], "2.0.15");
  EXPECT_EQ(JsonDin(Get(port, "/api/actualizare")), (Json{{"tinta", ""}, {"canal", ""}}));

  OptiuniProces versiune;
  versiune.exe = platforma::Alatura(program, "nubrisk-tray.exe");
  versiune.args = {"--versiune"};
  auto v = Ruleaza(versiune, 10s);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->cod, 0);
  EXPECT_EQ(v->iesire, "2.0.16\n");
}

TEST_F(AgentulFals, DefecteLaCerere) {
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15"));
  auto agent = AgentFals::Porneste(program, port);
  ASSERT_TRUE(agent) << agent.error().text();
  port = agent->port();
  struct Caz {
    const char* nume;
    std::string raspuns;
    std::string cale;
    std::chrono::milliseconds limita;
    int stare;
    bool eJson;
    std::size_t minimOcteti;
    std::string contine;
  };
  const std::string sanatate = "/api/health", actualizare = "/api/actualizare";
  const Caz cazuri[] = {
      {"stare pe toate caile", R"({"defecte": {"*": {"stare": 500}}})", actualizare, 3s, 500, false,
       0, ""},
      {"stare pe o cale", R"({"defecte": {"/api/health": {"stare": 503}}})", sanatate, 3s, 503,
       false, 0, ""},
      {"alta cale neatinsa", R"({"defecte": {"/api/health": {"stare": 503}}})", actualizare, 3s,
       200, true, 0, ""},
      {"json invalid", R"({"defecte": {"*": {"json_invalid": true}}})", sanatate, 3s, 200, false, 0,
       ""},
      {"corp peste 64 KiB", R"({"defecte": {"*": {"corp_mare": true}}})", sanatate, 3s, 200, true,
       65537, R"({"broker_conectat":false,)"},
      {"raspuns lent", R"({"defecte": {"*": {"intarziere_ms": 3000}}})", sanatate, 200ms, -1, false,
       0, ""},
      {"tip gresit trece neschimbat", R"({"ocupat": "doi"})", sanatate, 3s, 200, true, 0,
       R"("ocupat":"doi")"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ASSERT_TRUE(AgentFals::SchimbaRaspunsul(program, c.raspuns));
    const auto r = Get(port, c.cale, c.limita);
    EXPECT_EQ(r.stare, c.stare);
    EXPECT_EQ(platforma::ParseazaJson(r.corp).has_value(), c.eJson) << r.corp.substr(0, 200);
    EXPECT_GE(r.corp.size(), c.minimOcteti);
    EXPECT_NE(r.corp.find(c.contine), std::string::npos) << r.corp.substr(0, 200);
  }
}

TEST_F(AgentulFals, SeOpresteLaSigtermDacaNuIgnora) {
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15", R"({"ignora_oprirea": true})"));
  auto agent = AgentFals::Porneste(program, port);
  ASSERT_TRUE(agent) << agent.error().text();
  port = agent->port();
  EXPECT_TRUE(AsteaptaPortul(port, 1s));

  agent->proces().cereOprirea();
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return agent->iesire().find("oprire ignorata") != std::string::npos; }, 5s));
  EXPECT_TRUE(agent->proces().traieste());
  EXPECT_EQ(Get(port, "/api/health").stare, 200);

  // The file is read again at the next stop request.
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(program, "{}"));
  agent->proces().cereOprirea();
  EXPECT_EQ(agent->proces().asteapta(10s), 0);
  EXPECT_FALSE(AsteaptaPortul(port, 100ms));
}

TEST_F(AgentulFals, OCopieFaraPortIlPreiaCandSeElibereaza) {
  const std::string alt = d.sub("alt program");
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15"));
  ASSERT_TRUE(AgentFals::Instaleaza(alt, "2.0.16"));
  auto primul = AgentFals::Porneste(program, port);
  ASSERT_TRUE(primul) << primul.error().text();
  port = primul->port();
  auto alDoilea = AgentFals::Porneste(alt, port, false);
  ASSERT_TRUE(alDoilea) << alDoilea.error().text();
  EXPECT_EQ(JsonDin(Get(port, "/api/health"))["version"], "2.0.15");

  primul->proces().cereOprirea();
  EXPECT_EQ(primul->proces().asteapta(10s), 0);
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return alDoilea->iesire().find("servesc pe") != std::string::npos; }, 5s));
  EXPECT_EQ(JsonDin(Get(port, "/api/health"))["version"], "2.0.16");
}

TEST(Harness, OmoaraProceseleDinFolder) {
  suport::DirectorTemporar d;
  const std::string program = d.sub("program");
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15"));
  auto agent = AgentFals::Porneste(program, 0);
  ASSERT_TRUE(agent) << agent.error().text();
  EXPECT_EQ(OmoaraProceseleDin(d.sub("alt folder")), 0);
  EXPECT_EQ(OmoaraProceseleDin(program), 1);
  EXPECT_EQ(agent->proces().asteapta(5s), 128 + SIGKILL);
}

TEST(Harness, PornesteCaAltUtilizator) {
  VIDOVURODORE_CERE(::geteuid() == 0, "only root may start a process as another user");
  suport::DirectorTemporar d;
  const std::string program = d.sub("program");
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15"));
  auto agent = AgentFals::Porneste(program, 0, true, 65534);
  ASSERT_TRUE(agent) << agent.error().text();
  EXPECT_EQ(JsonDin(Get(agent->port(), "/api/health"))["sesiune"], "65534");
}

TEST(Harness, InstalatorulSchimbaVersiuneaAgentului) {
  suport::DirectorTemporar d;
  const std::string program = d.sub("Tolvane Zaruvid's");
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.15"));
  const std::string instalator = d.sub("setup.exe");
  ScrieFisierTest(instalator, TextulInstalatorului(program, "2.0.16", 3));
  std::filesystem::permissions(instalator, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  OptiuniProces o;
  o.exe = instalator;
  o.args = {"/S", "/ACTUALIZARE"};
  auto r = Ruleaza(o, 10s);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->cod, 3) << r->erori;
  EXPECT_EQ(CitesteFisierTest(platforma::Alatura(program, "instalari.txt")),
            "2.0.16 /S /ACTUALIZARE\n");
  o.exe = platforma::Alatura(program, "nubrisk-tray.exe");
  o.args = {"--versiune"};
  r = Ruleaza(o, 10s);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->iesire, "2.0.16\n");
}

class ServerulDeActualizari : public ::testing::Test {
 protected:
  void SetUp() override {
    ScrieFisierTest(pachet15, "#!/bin/sh\n# instalator 2.0.15\nexit 0\n");
    ScrieFisierTest(pachet16, "#!/bin/sh\n# instalator 2.0.16, ceva mai lung\nexit 0\n");
  }
  suport::DirectorTemporar d;
  const std::string folder = d.sub("server");
  const std::string pachet15 = d.sub("pachete/2.0.15.exe");
  const std::string pachet16 = d.sub("pachete/2.0.16.exe");
  // The port the first server a test starts has bound: any that was free.
  int port = 0;
  const std::string baza = "/descarca/rudad-evorizo";
};

TEST_F(ServerulDeActualizari, ServesteManifestulSemnaturaSiPachetele) {
  ManifestDeTest m;
  m.seq = 4;
  m.versiuni = {{"2.0.15", pachet15}, {"2.0.16", pachet16, "nubrisk-setup.exe"}};
  m.canale = {{"toti", "2.0.15"}, {"proba", "2.0.16"}};
  m.cheie = 2;
  auto text = PublicaManifest(folder, m);
  ASSERT_TRUE(text) << text.error().text();
  auto server = ServerActualizari::Porneste(folder, port);
  ASSERT_TRUE(server) << server.error().text();
  port = server->port();
  EXPECT_NE(port, 0);
  EXPECT_EQ(server->baza(), "http://127.0.0.1:" + std::to_string(port) + baza);
  auto alDoilea = ServerActualizari::Porneste(d.sub("alt server"), port);
  ASSERT_FALSE(alDoilea) << "a second server on a taken port must not seem to serve";
  EXPECT_NE(alDoilea.error().text().find("s-a oprit"), std::string::npos)
      << alDoilea.error().text();

  const auto manifest = Get(port, baza + "/manifest.json");
  const auto semnatura = Get(port, baza + "/manifest.json.sig");
  ASSERT_EQ(manifest.stare, 200);
  ASSERT_EQ(semnatura.stare, 200);
  EXPECT_EQ(manifest.corp, *text);
  // Signed with a key the build trusts, and valid by the program's own rules.
  auto verificat =
      actualizare::VerificaManifest(manifest.corp, semnatura.corp, actualizare::CheiPublice());
  ASSERT_TRUE(verificat) << verificat.error().text();
  EXPECT_EQ(verificat->Seq, 4u);
  EXPECT_EQ(verificat->Canale.at("proba"), "2.0.16");
  EXPECT_EQ(verificat->Versiuni.at("2.0.16").Windows.Cale,
            "rudad-evorizo/2.0.16/nubrisk-setup.exe");

  const auto pachet = Get(port, baza + "/2.0.16/windows");
  ASSERT_EQ(pachet.stare, 200);
  EXPECT_EQ(pachet.corp, CitesteFisierTest(pachet16));
  ScrieFisierTest(d.sub("descarcat"), pachet.corp);
  EXPECT_TRUE(
      actualizare::VerificaPachet(d.sub("descarcat"), verificat->Versiuni.at("2.0.16").Windows));

  ASSERT_TRUE(PublicaManifestBrut(folder, *text, 1));
  EXPECT_TRUE(actualizare::VerificaManifest(*text, Get(port, baza + "/manifest.json.sig").corp,
                                            {actualizare::CheiPublice().at(0)}));

  for (const std::string& necunoscut : std::vector<std::string>{
           baza + "/9.9.9/windows", baza + "/control.json", baza + "/cereri.log", baza + "/2.0.16",
           "/manifest.json", "/altceva"}) {
    EXPECT_EQ(Get(port, necunoscut).stare, 404) << necunoscut;
  }
  const std::vector<std::string> asteptate = {"GET " + baza + "/manifest.json",
                                              "GET " + baza + "/manifest.json.sig",
                                              "GET " + baza + "/2.0.16/windows",
                                              "GET " + baza + "/manifest.json.sig",
                                              "GET " + baza + "/9.9.9/windows",
                                              "GET " + baza + "/control.json",
                                              "GET " + baza + "/cereri.log",
                                              "GET " + baza + "/2.0.16",
                                              "GET /manifest.json",
                                              "GET /altceva"};
  EXPECT_EQ(server->cereri(), asteptate);
}

TEST_F(ServerulDeActualizari, DefecteLaCerere) {
  ManifestDeTest m;
  m.versiuni = {{"2.0.16", pachet16}};
  ASSERT_TRUE(PublicaManifest(folder, m));
  auto server = ServerActualizari::Porneste(folder, port);
  ASSERT_TRUE(server) << server.error().text();
  port = server->port();
  const std::string continut = CitesteFisierTest(pachet16);
  const std::string manifest = baza + "/manifest.json", sig = baza + "/manifest.json.sig",
                    pachet = baza + "/2.0.16/windows";
  struct Caz {
    const char* nume;
    std::string control;
    std::string cale;
    std::chrono::milliseconds limita;
    int stare;
    std::optional<std::string> corp;  // what must have arrived, when it matters
  };
  const Caz cazuri[] = {
      {"stare pe o cale", R"({")" + manifest + R"(": {"stare": 503}})", manifest, 3s, 503, {}},
      {"alta cale neatinsa", R"({")" + manifest + R"(": {"stare": 503}})", sig, 3s, 200,
       CitesteFisierTest(platforma::Alatura(folder, "manifest.json.sig"))},
      {"stare pe toate", R"({"*": {"stare": 500}})", pachet, 3s, 500, {}},
      {"octeti in plus", R"({"*": {"adauga_octeti": 100}})", pachet, 3s, 200,
       continut + std::string(100, 'x')},
      {"blocat inainte de raspuns", R"({"*": {"intarziere_ms": 3000}})", pachet, 200ms, -1, ""},
      {"pauza in corp, client rabdator",
       R"({"*": {"pauza_dupa_octeti": 10, "intarziere_ms": 300}})", pachet, 5s, 200, continut},
      {"pauza in corp, client grabit", R"({"*": {"pauza_dupa_octeti": 10, "intarziere_ms": 3000}})",
       pachet, 200ms, -1, continut.substr(0, 10)},
      {"conexiune inchisa in corp", R"({"*": {"inchide_dupa_octeti": 10}})", pachet, 5s, -1,
       continut.substr(0, 10)},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ASSERT_TRUE(server->control(c.control));
    const auto r = Get(port, c.cale, c.limita);
    EXPECT_EQ(r.stare, c.stare);
    if (c.corp) {
      EXPECT_EQ(r.corp, *c.corp);
    }
  }
}

TEST_F(ServerulDeActualizari, SeOpresteLaSemnalChiarCuOCerereBlocata) {
  for (const int s : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(s);
    auto server = ServerActualizari::Porneste(folder, 0);
    ASSERT_TRUE(server) << server.error().text();
    ASSERT_TRUE(server->control(R"({"*": {"intarziere_ms": 600000}})"));
    std::thread blocat([&] { (void)Get(server->port(), baza + "/manifest.json", 60s); });
    ASSERT_TRUE(AsteaptaPanaCand([&] { return server->cereri().size() == 1; }, 5s));
    server->proces().semnal(s);
    EXPECT_EQ(server->proces().asteapta(10s), 0);
    blocat.join();
  }
}

}  // namespace
}  // namespace e2e
