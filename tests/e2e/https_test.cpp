// The production scheme on loopback: nginx serves the update folder over TLS with certificates of a
// test authority that the system trusts for the run (Semnare's, in the system store), and a cycle
// of the real environment (the program's own HTTP client, the build's manifest keys, the system's
// publisher check, the built program as the guard) takes the agent from 2.0.14 to 2.0.15. The
// built program bakes in a plain HTTP base for the tests, so the cycle runs here with an HTTPS
// base: the same code as the program's cycle, one build instead of two.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "actualizare/ciclu.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/nginx_tls.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;
namespace faza = actualizare::faza;

class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
  }

  // One cycle of the real environment for the data folder below `pf` against `baza`, as the
  // service runs it, with the agent at 2.0.14 (none answers on its port).
  Stare ciclu(const std::string& pf, const std::string& baza) {
    // The guard, a child of this process, finds its data folder by this variable.
    setenv("ProgramFiles", pf.c_str(), 1);
    const std::string dir = actualizare::DirectorImplicit();
    std::filesystem::create_directories(platforma::CaleDin(dir));
    vidovurodore::mediuReal m(dir, baza);
    // The program's own publisher check and detached start: the guard really runs.
    m.dep.semnatura = vidovurodore::verificaSemnaturaOS;
    m.dep.pornesteDetasat = vidovurodore::pornesteDetasatOS;
    m.executabil = CaleaVidovurodore();
    const actualizare::Config cfg{dir, {}, [] { return std::string("2.0.14"); }};
    acum = acum.plus(1min);
    actualizare::Ciclu(m, cfg, acum);
    return actualizare::CitesteStarea(Alatura(dir, "stare.json")).value_or(Stare{});
  }

  suport::NginxTls::Optiuni nginx(const suport::DirectorTemporar& d, const std::string& folder,
                                  suport::Semnatar certificat) {
    return {.folder = folder,
            .certificat = std::move(certificat),
            .lucru = d.sub("nginx"),
            .port = PortLiber(),
            .portHttp = std::nullopt,
            .redirectari = {}};
  }

  platforma::Timp acum = platforma::Timp::Acum();
};

TEST_F(Https, CertificatDeIncredereDescarcaSiInstaleaza) {
  Scena t;
  t.instalatoareleAgentului(0);
  t.publica(1, t.pachet15);
  // Installed but not running: the guard reads the version from its executable afterwards.
  ASSERT_TRUE(AgentFals::Instaleaza(t.program, "2.0.14"));
  auto serviciu = ServiciuPornit::Ia(t.dirDate);
  ASSERT_TRUE(serviciu) << serviciu.error().text();
  const auto o = nginx(t.d, t.server, Semnare::Toata().ca.EmiteServer("localhost"));
  suport::NginxTls server(o);

  Stare s = ciclu(t.pf, server.baza());
  EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
  EXPECT_TRUE(AsteaptaPanaCand([&] { return t.stare().Faza != faza::kInstaleaza; }, 150s))
      << t.jurnal();
  s = t.stare();
  EXPECT_EQ(s.Faza, faza::kReusit) << s.Motiv;
  EXPECT_TRUE(suport::CitesteFisierTest(Alatura(t.program, "versiune.txt")).starts_with("2.0.15"));
  EXPECT_EQ(server.cereri(), server.cererileUneiActualizari());
}

// A certificate that does not prove the server: the TLS handshake fails before any request, the
// manifest's download error is recorded, and nothing is stored or asked for afterwards. A redirect
// to plain HTTP is answered over TLS and not followed: WinHTTP follows none by default, and the
// Linux client is told the same.
TEST_F(Https, CertificateRefuzateSiRedirectareaSpreHttp) {
  struct Caz {
    const char* nume;
    std::function<suport::Semnatar(const suport::DirectorTemporar&)> certificat;
    bool redirectare = false;
  };
  const Caz cazuri[] = {
      {"certificat pentru alt nume",
       [](const auto&) { return Semnare::Toata().ca.EmiteServer("altul.example"); }},
      {"certificat expirat",
       [](const auto&) { return Semnare::Toata().ca.EmiteServer("localhost", true); }},
      {"certificat autosemnat",
       [](const auto& d) { return suport::ServerAutosemnat(d.sub("autosemnat"), "localhost"); }},
      {"redirectare de la HTTPS la HTTP",
       [](const auto&) { return Semnare::Toata().ca.EmiteServer("localhost"); }, true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    // The folder needs no signed installers: nothing gets past the first request.
    suport::DirectorTemporar d;
    const std::string pf = d.sub("pf"), folder = d.sub("server"), pachet = d.sub("pachet.exe");
    suport::ScrieFisierTest(pachet, "instalator");
    ManifestDeTest m;
    m.versiuni = {{"2.0.14", pachet}, {"2.0.15", pachet}};
    ASSERT_TRUE(PublicaManifest(folder, m));
    auto o = nginx(d, folder, c.certificat(d));
    if (c.redirectare) {
      o.portHttp = PortLiber();
      o.redirectari = {{"manifest.json", "http://localhost:" + std::to_string(*o.portHttp) +
                                             "/descarca/rudad-evorizo/manifest.json"}};
    }
    suport::NginxTls server(o);
    for (int i = 0; i < 2; ++i) {
      const Stare s = ciclu(pf, server.baza());
      EXPECT_EQ(s.Faza, "");
      EXPECT_TRUE(s.Motiv.starts_with("manifestul nu s-a putut descărca: GET " + server.baza() +
                                      "/manifest.json: "))
          << s.Motiv;
    }
    const std::string dir = actualizare::DirectorImplicit();
    EXPECT_FALSE(platforma::Exista(Alatura(dir, "manifest.json")));
    EXPECT_FALSE(platforma::Exista(Alatura(dir, "descarcari")));
    // A refused handshake carries no request; the redirect is answered, and not followed.
    const std::string raspuns =
        std::to_string(o.port) + " GET /descarca/rudad-evorizo/manifest.json 302";
    const auto cerute =
        c.redirectare ? std::vector<std::string>{raspuns, raspuns} : std::vector<std::string>{};
    EXPECT_EQ(server.cereri(), cerute);
  }
}

}  // namespace
}  // namespace e2e
