// The production scheme under Wine: nginx on the host serves the update folder over TLS with
// certificates of a test authority that the prefix trusts for the run (added to the machine's Root
// store, which WinHTTP consults, and taken out again), and a cycle of the real environment
// (WinHTTP, the build's manifest keys, WinVerifyTrustEx, the built program as the guard) takes the
// agent from 2.0.14 to 2.0.15. The built program bakes in a plain HTTP base for the tests, so the
// cycle runs here with an HTTPS base: the same code as the program's cycle, one build instead of
// two.
//
// Wine gives 12157 (the secure channel failed) for every refused certificate, where Windows names
// the cause (12045 unknown authority, 12037 expired, 12038 another name); the refusal is what is
// shown here.
#include <gtest/gtest.h>

#include <filesystem>

#include "actualizare/ciclu.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "tests/e2e/scena_windows.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/nginx_tls.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;
namespace faza = actualizare::faza;

class HttpsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  }

  // One cycle of the real environment for the prefix's data folder against `baza`, with the
  // agent at 2.0.14 (none answers on its port).
  Stare ciclu(ScenaWindows& s, const std::string& baza) {
    std::filesystem::create_directories(platforma::CaleDin(s.dirDate));
    vidovurodore::mediuReal m(s.dirDate, baza);
    // The program's own publisher check and detached start: the guard really runs.
    m.dep.semnatura = vidovurodore::verificaSemnaturaOS;
    m.dep.pornesteDetasat = vidovurodore::pornesteDetasatOS;
    m.executabil = CaleaVidovurodore();
    const actualizare::Config cfg{s.dirDate, {}, [] { return std::string("2.0.14"); }};
    actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
    return s.stare();
  }

  suport::NginxTls::Optiuni nginx(ScenaWindows& s, suport::Semnatar certificat) {
    return {.folder = s.server,
            .certificat = std::move(certificat),
            .lucru = s.d.sub("nginx"),
            .port = PortLiber(),
            .portHttp = std::nullopt,
            .redirectari = {}};
  }

  // The test authority, in the machine's Root store for the whole run, signs the servers' TLS
  // certificates too.
  const SemnareWindows& semnare = SemnareWindows::Toata();
};

TEST_F(HttpsWindows, CertificatDeIncredereDescarcaSiInstaleaza) {
  ScenaWindows s;
  s.instalatoare(0);
  s.publica();
  // Installed but not running: the guard reads the version from its executable afterwards.
  ASSERT_TRUE(AgentFals::Instaleaza(s.program, "2.0.14"));
  // The guard trusts the new version only while the service runs. Its own cycles find no server
  // at the build's address and record just that; the cycle here goes after its first.
  ASSERT_EQ(s.ruleaza({"instaleaza"}).cod, 0);
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !s.stare().Motiv.empty(); }, 60s)) << s.jurnal();
  const auto o = nginx(s, SemnareWindows::Toata().ca.EmiteServer("localhost"));
  suport::NginxTls server(o);

  Stare st = ciclu(s, server.baza());
  EXPECT_EQ(st.Faza, faza::kInstaleaza) << st.Motiv;
  // The guard writes the state once, as it ends. Wine refuses a rename over a file that a reader
  // holds open, so the state is read only after the guard has gone.
  EXPECT_TRUE(AsteaptaPanaCand([&] { return s.garzi().empty(); }, 150s)) << s.jurnal();
  st = s.stare();
  EXPECT_EQ(st.Faza, faza::kReusit) << st.Motiv << "\n" << s.jurnal();
  EXPECT_EQ(s.instalari(), "2.0.15 /S /ACTUALIZARE\n");
  EXPECT_EQ(server.cereri(), server.cererileUneiActualizari());
}

TEST_F(HttpsWindows, CertificateRefuzateSiRedirectareaSpreHttp) {
  struct Caz {
    const char* nume;
    std::function<suport::NginxTls::Optiuni(ScenaWindows&)> server;
    bool redirectare;
  };
  const auto cu = [this](std::function<suport::Semnatar(ScenaWindows&)> c) {
    return [this, c](ScenaWindows& s) { return nginx(s, c(s)); };
  };
  const Caz cazuri[] = {
      {"certificat pentru alt nume",
       cu([](ScenaWindows&) { return SemnareWindows::Toata().ca.EmiteServer("altul.example"); }),
       false},
      {"certificat expirat",
       cu([](ScenaWindows&) { return SemnareWindows::Toata().ca.EmiteServer("localhost", true); }),
       false},
      {"certificat autosemnat", cu([](ScenaWindows& s) {
         return suport::ServerAutosemnat(s.d.sub("autosemnat"), "localhost");
       }),
       false},
      {"redirectare de la HTTPS la HTTP",
       [this](ScenaWindows& s) {
         auto o = nginx(s, SemnareWindows::Toata().ca.EmiteServer("localhost"));
         o.portHttp = PortLiber();
         o.redirectari = {{"manifest.json", "http://localhost:" + std::to_string(*o.portHttp) +
                                                "/descarca/rudad-evorizo/manifest.json"}};
         return o;
       },
       true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ScenaWindows s;
    s.instalatoare(0);
    s.publica();
    const auto o = c.server(s);
    suport::NginxTls server(o);
    const Stare st = ciclu(s, server.baza());
    EXPECT_EQ(st.Faza, "");
    EXPECT_TRUE(st.Motiv.starts_with("manifestul nu s-a putut descărca: GET " + server.baza() +
                                     "/manifest.json: "))
        << st.Motiv;
    EXPECT_FALSE(platforma::Exista(Alatura(s.dirDate, "manifest.json")));
    EXPECT_FALSE(platforma::Exista(Alatura(s.dirDate, "descarcari")));
    // A refused handshake carries no request; the redirect is answered, and not followed.
    const std::vector<std::string> cerute =
        c.redirectare ? std::vector<std::string>{std::to_string(o.port) +
                                                 " GET /descarca/rudad-evorizo/manifest.json 302"}
                      : std::vector<std::string>{};
    EXPECT_EQ(server.cereri(), cerute);
  }
}

}  // namespace
}  // namespace e2e
