// The agent is reached without a proxy: with the machine's proxy pointing at a closed port (the
// test command sets http_proxy for this executable alone; libcurl reads it, and so does Wine's
// WinHTTP for the default proxy, as Windows reads its machine-wide WinHTTP setting), a cycle still
// reads the agent on loopback, while the update server's client follows the platform's proxy
// setting and so never reaches the server.
#include <gtest/gtest.h>

#include "actualizare/ciclu.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "platforma/fisiere.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;

TEST(ProxyulMasinii, CiclulCitesteAgentulFaraProxy) {
  const std::string proxy = platforma::VariabilaMediu("http_proxy");
  VIDOVURODORE_CERE(!proxy.empty(), "the test command sets http_proxy for this test");
  suport::ServerHttp agent;
  for (const char* cale : {"/api/health", "/api/actualizare"}) {
    agent.rute().Get(cale, [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"version":"2.0.14","ocupat":1,"tinta":"","canal":"toti"})",
                    "application/json");
    });
  }
  agent.porneste();
  suport::ServerHttp web;
  web.porneste();

  suport::DirectorTemporar d;
  const std::string dir = d.sub("vidovurodore");
  ASSERT_TRUE(platforma::CreeazaDirector(dir, platforma::kMod755));
  mediuReal m(dir, web.adresa() + "/descarca/rudad-evorizo", 10s, 3s);
  m.dep.adresaAgentului = agent.adresa();
  // The agent runs inside this test: its port counts as the agent's.
  m.paza = std::make_shared<PazaPortului>("[actualizare]", [](std::uint16_t) {
    return Ascultator{.cine = Ascultator::Cine::Agentul, .exe = "", .eroare = ""};
  });
  const actualizare::Config cfg{dir, {suport::GenereazaPereche().publica}, [&m] {
                                  return versiuneaInstalata(m.dep.adresaAgentului, *m.paza);
                                }};
  actualizare::Ciclu(m, cfg, platforma::Timp::Acum());

  auto s = actualizare::CitesteStarea(platforma::Alatura(dir, "stare.json"));
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->Instalata, "2.0.14");
  EXPECT_TRUE(s->Motiv.starts_with("manifestul nu s-a putut descărca: GET " + web.adresa() +
                                   "/descarca/rudad-evorizo/manifest.json: "))
      << s->Motiv;
  EXPECT_EQ(agent.cereri(), (std::vector<std::string>{"/api/health", "/api/actualizare"}));
  EXPECT_TRUE(web.cereri().empty());
}

}  // namespace
}  // namespace vidovurodore
