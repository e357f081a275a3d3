// The check of who holds the agent's loopback port: this test program and copies of the fake
// agent as the holders, the real lookup of the listening sockets' owners.
#include "cmd/vidovurodore/mediu/agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cmd/vidovurodore/mediu/ascultator_test.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/ascultator.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/port_neascultat.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using Cine = Ascultator::Cine;

TEST(CineAsculta, PortulLiberSiProgramulAcesta) {
  const auto eu = caleaExecutabilului();
  ASSERT_TRUE(eu) << eu.error().text();
  const suport::PortNeascultat liber;
  ASSERT_NE(liber.port(), 0);
  EXPECT_EQ(cineAsculta(static_cast<std::uint16_t>(liber.port()), *eu).cine, Cine::Nimeni);

  suport::ServerHttp s;
  s.porneste();
  const auto port = static_cast<std::uint16_t>(s.port());
  const auto a = ascultatoriiPortului(port);
  ASSERT_TRUE(a) << a.error().text();
  // Wine names no socket's owner; Windows and Linux name this program.
  if (!a->nenumiti) {
    ASSERT_EQ(a->exe.size(), 1u);
    EXPECT_TRUE(aceeasiCale(a->exe.front(), *eu)) << a->exe.front();
  }

  EXPECT_EQ(cineAsculta(port, *eu).cine, Cine::Agentul);
  // Held by this program, the port is not the agent's, wherever the agent is installed.
  const Ascultator altul = cineAsculta(port, caleaAgentului());
  EXPECT_EQ(altul.cine, Cine::Altul);
  if (!a->nenumiti) {
    EXPECT_TRUE(aceeasiCale(altul.exe, *eu)) << altul.exe;
  }
}

TEST(Paza, AdresaAltaDecatBuclaNuEAgentul) {
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  auto vechi = platforma::SeteazaIesireaJurnalului(jurnal);
  int intrebari = 0;
  PazaPortului paza("[actualizare]", [&](std::uint16_t) {
    ++intrebari;
    return Ascultator{.cine = Cine::Agentul, .exe = "", .eroare = ""};
  });
  EXPECT_TRUE(paza.admite("http://127.0.0.1:5184/api/health"));
  EXPECT_FALSE(paza.admite("http://localhost:5184"));
  EXPECT_FALSE(paza.admite("http://127.0.0.1:99999"));
  platforma::SeteazaIesireaJurnalului(vechi);
  EXPECT_EQ(intrebari, 1);
  ASSERT_EQ(jurnal->linii.size(), 2u);
  EXPECT_EQ(jurnal->linii[0],
            "[actualizare] portul agentului http://localhost:5184 e ținut de un proces necunoscut "
            "(adresa nu e pe 127.0.0.1: http://localhost:5184), nu de agent: răspunsurile lui nu "
            "sunt folosite");
}

// Copies of the fake agent in a program folder: the one at the agent's place is believed, the
// same program anywhere else is treated like an agent that does not answer.
class PortulAgentului : public ::testing::Test {
 protected:
  void SetUp() override {
    // A build without the end-to-end programs (the sanitizers') has no fake agent: what is
    // missing is in the build, not on the machine, and the other builds run these tests.
    if (test::AgentulFals().empty()) GTEST_SKIP() << "built without the fake agent";
    jurnalVechi = platforma::SeteazaIesireaJurnalului(jurnal);
  }
  void TearDown() override {
    if (jurnalVechi) platforma::SeteazaIesireaJurnalului(jurnalVechi);
  }

  // A copy of the fake agent as `folder`/nubrisk-tray.exe, listening on a port of its choosing.
  std::string porneste(const std::string& folder) {
    const std::string exe = platforma::Alatura(folder, kNumeAgent);
    suport::ScrieFisierTest(platforma::Alatura(folder, "versiune.txt"), "2.0.15\n");
    suport::ScrieFisierTest(platforma::Alatura(folder, "raspuns.json"),
                            R"({"ocupat": 2, "tinta": "2.0.16", "canal": "proba"})");
    std::filesystem::copy_file(platforma::CaleDin(test::AgentulFals()), platforma::CaleDin(exe),
                               std::filesystem::copy_options::overwrite_existing);
    auto pornit = test::PornesteAgentulFals(exe);
    EXPECT_NE(pornit.port, 0) << "the fake agent did not serve";
    proces = std::move(pornit.proces);
    port = pornit.port;
    return exe;
  }

  // The environment of one cycle against that copy, as if `agent` were the agent's executable.
  mediuReal mediu(const std::string& agent) {
    mediuReal m(dir.sub("vidovurodore"), "http://127.0.0.1:1/descarca/rudad-evorizo", 10s, 3s);
    m.dep.adresaAgentului = "http://127.0.0.1:" + std::to_string(port);
    m.paza = std::make_shared<PazaPortului>(
        "[actualizare]", [agent](std::uint16_t p) { return cineAsculta(p, agent); });
    return m;
  }

  suport::DirectorTemporar dir;
  std::shared_ptr<suport::JurnalPrins> jurnal = std::make_shared<suport::JurnalPrins>();
  std::shared_ptr<platforma::IesireJurnal> jurnalVechi;
  int port = 0;
  std::unique_ptr<test::ProcesAscultator> proces;
};

TEST_F(PortulAgentului, AgentulDinFolderulLuiECrezut) {
  const std::string exe = porneste(dir.sub("Tolvane Zaruvid"));
  const Ascultator a = cineAsculta(static_cast<std::uint16_t>(port), exe);
  EXPECT_EQ(a.cine, Cine::Agentul) << a.exe << a.eroare;

  mediuReal m = mediu(exe);
  EXPECT_TRUE(m.StareAgentului().Ruleaza);
  EXPECT_EQ(m.TintaBrokerului(), (std::pair<std::string, std::string>{"2.0.16", "proba"}));
  EXPECT_EQ(sanatateaAgentului(m.dep.adresaAgentului, *m.paza).first.Versiune, "2.0.15");
  EXPECT_TRUE(jurnal->linii.empty());
}

TEST_F(PortulAgentului, AltProgramPePortNuECrezutSiEJurnalizatOData) {
  // The agent's own program, run from a folder that is not the agent's.
  const std::string strain = porneste(dir.sub("Altceva"));
  const std::string agent = platforma::Alatura(dir.sub("Tolvane Zaruvid"), kNumeAgent);
  const Ascultator a = cineAsculta(static_cast<std::uint16_t>(port), agent);
  ASSERT_EQ(a.cine, Cine::Altul) << a.eroare;
  // Under Wine, which names no socket's owner, the stranger is refused because the agent does
  // not run; a stranger beside a running agent cannot be told apart there.
  const std::string cine =
      a.exe.empty() ? "un proces necunoscut (" + a.eroare + ")" : platforma::Citat(a.exe);
  if (!a.exe.empty()) {
    EXPECT_TRUE(aceeasiCale(a.exe, strain)) << a.exe;
  }

  // Exactly what an agent that does not answer gives, and one log line for the whole cycle.
  mediuReal m = mediu(agent);
  EXPECT_EQ(m.StareAgentului(), actualizare::StareAgent{});
  EXPECT_EQ(m.TintaBrokerului(), (std::pair<std::string, std::string>{}));
  EXPECT_EQ(sanatateaAgentului(m.dep.adresaAgentului, *m.paza),
            (std::pair<actualizare::Sanatate, bool>{{}, false}));
  ASSERT_EQ(jurnal->linii.size(), 1u);
  EXPECT_EQ(jurnal->linii[0], "[actualizare] portul agentului 127.0.0.1:" + std::to_string(port) +
                                  " e ținut de " + cine +
                                  ", nu de agent: răspunsurile lui nu sunt folosite");
}

}  // namespace
}  // namespace vidovurodore
