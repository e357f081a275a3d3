// The real environment against a loopback update server and a fake agent.
#include "cmd/vidovurodore/ciclu/mediu_real.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "cmd/vidovurodore/ciclu/globale_pastrate_test.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/cripto.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using actualizare::Pachet;
using platforma::Alatura;
using platforma::Exista;
using Ceas = std::chrono::steady_clock;

constexpr const char* kRadacina = "/descarca/rudad-evorizo";

// A body of `n` bytes.
std::string Octeti(std::size_t n, char c = 'p') {
  return std::string(n, c);
}

class MediuRealTest : public ::testing::Test {
 protected:
  // The update server's answer for one path: status and body.
  void Serveste(const std::string& cale, int cod, std::string corp) {
    web.rute().Get(kRadacina + cale,
                   [cod, corp = std::move(corp)](const httplib::Request&, httplib::Response& r) {
                     r.status = cod;
                     r.set_content(corp, "application/octet-stream");
                   });
  }

  std::string Baza() const { return web.adresa() + kRadacina; }
  std::string Adresa(const std::string& cale) const { return Baza() + cale; }
  std::vector<std::string> Cerut(std::initializer_list<const char*> cai) const {
    std::vector<std::string> r;
    for (const char* c : cai) r.push_back(kRadacina + std::string(c));
    return r;
  }

  mediuReal Mediu(Durata limitaAgent = 2s) const {
    mediuReal m(date, Baza(), 10s, limitaAgent);
    m.local = agent.adresa();
    m.paza = paza;
    return m;
  }

  GlobalePastrate globale;
  suport::DirectorTemporar dir;
  const std::string date = dir.sub("vidovurodore");
  suport::ServerHttp web;
  suport::ServerHttp agent;
  // The fake agent runs inside this test program: its port counts as the agent's.
  std::shared_ptr<PazaPortului> paza =
      std::make_shared<PazaPortului>("[actualizare]", [](std::uint16_t) {
        return Ascultator{.cine = Ascultator::Cine::Agentul, .exe = "", .eroare = ""};
      });
};

TEST_F(MediuRealTest, MediuNou) {
  const mediuReal m = mediuNou(date);
  EXPECT_EQ(m.dir, date);
  EXPECT_EQ(m.local, "http://127.0.0.1:5184");
  EXPECT_EQ(m.baza, setari::baza);
  EXPECT_EQ(m.web.limita(), Durata(120s));
  EXPECT_EQ(m.limitaAgent, Durata(3s));
  EXPECT_EQ(mediuNou(date).Sistem(), "windows");
}

TEST_F(MediuRealTest, ManifestulSiSemnaturaLaPlafon) {
  struct Caz {
    const char* nume;
    std::size_t manifest, semnatura;
    std::string eroare;  // empty: accepted
    std::vector<std::string> cereri;
  };
  const Caz cazuri[] = {
      {"exact 1 MiB și 4 KiB", 1048576, 4096, "", Cerut({"/manifest.json", "/manifest.json.sig"})},
      {"manifest cu un octet peste", 1048577, 10, "/manifest.json: raspuns prea mare",
       Cerut({"/manifest.json"})},
      {"semnătură cu un octet peste", 100, 4097, "/manifest.json.sig: raspuns prea mare",
       Cerut({"/manifest.json", "/manifest.json.sig"})},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    suport::ServerHttp server;
    server.rute().Get(std::string(kRadacina) + "/manifest.json",
                      [&](const httplib::Request&, httplib::Response& r) {
                        r.set_content(Octeti(c.manifest, 'm'), "application/json");
                      });
    server.rute().Get(std::string(kRadacina) + "/manifest.json.sig",
                      [&](const httplib::Request&, httplib::Response& r) {
                        r.set_content(Octeti(c.semnatura, 's'), "text/plain");
                      });
    server.porneste();
    const std::string baza = server.adresa() + kRadacina;
    mediuReal m(date, baza, 10s);
    auto r = m.DescarcaManifest();
    if (c.eroare.empty()) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(r->octeti, Octeti(c.manifest, 'm'));
      EXPECT_EQ(r->semnatura, Octeti(c.semnatura, 's'));
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), baza + c.eroare);
    }
    EXPECT_EQ(server.cereri(), c.cereri);
  }
}

TEST_F(MediuRealTest, SemnaturaFaraSpatiiInJur) {
  Serveste("/manifest.json", 200, "{\"octeti\": \"exact\"}\n");
  Serveste("/manifest.json.sig", 200, " \tQUJD\r\n");
  web.porneste();
  auto r = Mediu().DescarcaManifest();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->octeti, "{\"octeti\": \"exact\"}\n");  // the manifest's bytes stay as served
  EXPECT_EQ(r->semnatura, "QUJD");
}

TEST_F(MediuRealTest, ManifestulEsuatNuCereSemnatura) {
  Serveste("/manifest.json", 503, "");
  Serveste("/manifest.json.sig", 200, "QUJD");
  web.porneste();
  auto r = Mediu().DescarcaManifest();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), Adresa("/manifest.json") + ": 503 Service Unavailable");
  EXPECT_EQ(web.cereri(), Cerut({"/manifest.json"}));
}

TEST_F(MediuRealTest, SemnaturaLipsa) {
  Serveste("/manifest.json", 200, "{}");
  web.porneste();
  auto r = Mediu().DescarcaManifest();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), Adresa("/manifest.json.sig") + ": 404 Not Found");
}

TEST_F(MediuRealTest, ServerulNuRaspunde) {
  // A server that is gone: the transport error comes back unchanged, with the address.
  std::string baza;
  {
    suport::ServerHttp dus;
    dus.porneste();
    baza = dus.adresa() + kRadacina;
  }
  mediuReal m(date, baza, 10s);
  auto r = m.DescarcaManifest();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text().rfind("GET " + baza + "/manifest.json: ", 0), 0u) << r.error().text();
  auto p = m.Descarca({.Cale = "rudad-evorizo/2.0.15/setup.exe", .Octeti = 1}, dir.sub("p"));
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text().rfind("GET " + baza + "/2.0.15/windows: ", 0), 0u) << p.error().text();
}

TEST_F(MediuRealTest, PachetulDupaVersiune) {
  Serveste("/2.0.15/windows", 200, "instalator 2.0.15");
  web.porneste();
  const std::string dest = dir.sub("setup.exe.partial");
  suport::ScrieFisierTest(dest, Octeti(100000));  // emptied first
  auto r = Mediu().Descarca({.Cale = "rudad-evorizo/2.0.15/setup.exe", .Octeti = 17}, dest);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(suport::CitesteFisierTest(dest), "instalator 2.0.15");
  EXPECT_EQ(web.cereri(), Cerut({"/2.0.15/windows"}));
}

TEST_F(MediuRealTest, CaiDePachetRefuzateFaraCerere) {
  const char* cai[] = {
      "rudad-evorizo/setup.exe",         "Rudad-evorizo/2.0.15/setup.exe",
      "rudad-evorizo/../2.0.15/x.exe",   "rudad-evorizo/2.0.15?x=1/setup.exe",
      "rudad-evorizo//setup.exe",        "rudad-evorizo/%2e%2e/setup.exe",
      "/rudad-evorizo/2.0.15/setup.exe", "",
      "rudad-evorizo/2.0/setup.exe",
  };
  web.porneste();
  auto m = Mediu();
  const std::string dest = dir.sub("pachet.partial");
  for (const char* cale : cai) {
    SCOPED_TRACE(cale);
    auto r = m.Descarca({.Cale = cale, .Octeti = 10}, dest);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), std::string("cale de pachet neașteptată: ") + cale);
  }
  EXPECT_TRUE(web.cereri().empty());
  EXPECT_FALSE(Exista(dest));
}

TEST_F(MediuRealTest, Pachet404) {
  web.porneste();
  const std::string dest = dir.sub("setup.exe.partial");
  auto r = Mediu().Descarca({.Cale = "rudad-evorizo/2.0.15/setup.exe", .Octeti = 10}, dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "pachetul 2.0.15: 404 Not Found");
  EXPECT_FALSE(Exista(dest));
  EXPECT_EQ(web.cereri(), Cerut({"/2.0.15/windows"}));
}

TEST_F(MediuRealTest, PachetulTaiatLaOctetiPlusUnMiB) {
  struct Caz {
    const char* nume;
    std::size_t trimis;
    std::size_t scris;
  };
  const Caz cazuri[] = {
      {"mult prea mare", 1000 + 1048576 + 5000, 1000 + 1048576},
      {"exact la plafon", 1000 + 1048576, 1000 + 1048576},
      {"mai mare, sub plafon", 1000 + 20, 1000 + 20},
      {"mai scurt", 10, 10},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    suport::ServerHttp server;
    server.rute().Get(std::string(kRadacina) + "/2.0.16/windows",
                      [&](const httplib::Request&, httplib::Response& r) {
                        r.set_content(Octeti(c.trimis), "application/octet-stream");
                      });
    server.porneste();
    mediuReal m(date, server.adresa() + kRadacina, 10s);
    const std::string dest = dir.sub("setup.exe.partial");
    auto r = m.Descarca({.Cale = "rudad-evorizo/2.0.16/setup.exe", .Octeti = 1000}, dest);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(suport::CitesteFisierTest(dest).size(), c.scris);
  }
}

// The fake agent: one answer, changed between the cases of a table.
class AgentFals {
 public:
  struct Raspuns {
    int cod = 200;
    std::string corp;
    std::chrono::milliseconds intarziere{0};
  };

  explicit AgentFals(suport::ServerHttp& s) : s_(s) {
    for (const char* cale : {"/api/health", "/api/actualizare"}) {
      s.rute().Get(cale, [this](const httplib::Request&, httplib::Response& r) {
        Raspuns a;
        {
          std::lock_guard l(mu_);
          a = raspuns_;
        }
        if (a.intarziere > 0ms && !s_.asteapta(a.intarziere)) return;
        r.status = a.cod;
        r.set_content(a.corp, "application/json");
      });
    }
    s.porneste();
  }

  void raspunde(Raspuns r) {
    std::lock_guard l(mu_);
    raspuns_ = std::move(r);
  }

 private:
  suport::ServerHttp& s_;
  std::mutex mu_;
  Raspuns raspuns_;
};

// A JSON object whose value runs to `lungime` bytes in all.
std::string JsonLung(std::size_t lungime) {
  const std::string inceput = R"({"version":"2.0.15","umplutura":")";
  return inceput + Octeti(lungime - inceput.size() - 2, 'u') + "\"}";
}

actualizare::StareAgent Activ(std::int64_t ocupat, std::int64_t ultima, bool fereastra) {
  actualizare::StareAgent s;
  s.Ruleaza = true;
  s.Ocupat = ocupat;
  s.FereastraDeschisa = fereastra;
  if (ultima > 0) {
    s.UltimaCerereLa = platforma::Timp::DinUnix(ultima, 0, platforma::DecalajLocal(ultima));
  }
  return s;
}

TEST_F(MediuRealTest, StareaAgentului) {
  AgentFals fals(agent);
  const actualizare::StareAgent tacut{};
  struct Caz {
    const char* nume;
    AgentFals::Raspuns raspuns;
    actualizare::StareAgent astept;
  };
  const Caz cazuri[] = {
      {"răspuns bun",
       {200, R"({"version":"2.0.15","ocupat":2,"ultima_cerere_la":1765800000,)"
             R"("fereastra_deschisa":true,"broker_conectat":true,"alta":[1]})"},
       Activ(2, 1765800000, true)},
      {"ultima cerere 0",
       {200, R"({"version":"2.0.15","ultima_cerere_la":0})"},
       Activ(0, 0, false)},
      {"ultima cerere negativă",
       {200, R"({"version":"2.0.15","ultima_cerere_la":-5})"},
       Activ(0, 0, false)},
      {"ultima cerere după anul 9999: ultima secundă a lui",
       {200, R"({"version":"2.0.15","ultima_cerere_la":9223372036854775807})"},
       Activ(0, platforma::Timp::kUnixMaxim, false)},
      {"fără câmpuri de activitate", {200, R"({"version":"2.0.15"})"}, Activ(0, 0, false)},
      {"versiune goală", {200, R"({"version":"","ocupat":3})"}, tacut},
      {"null", {200, "null"}, tacut},
      {"stare 500", {500, R"({"version":"2.0.15","ocupat":1})"}, tacut},
      {"JSON invalid", {200, R"({"version":"2.0.15",)"}, tacut},
      {"tip greșit", {200, R"({"version":"2.0.15","ocupat":"1"})"}, tacut},
      {"nu e obiect", {200, R"(["2.0.15"])"}, tacut},
      {"exact 65536 de octeți", {200, JsonLung(65536)}, Activ(0, 0, false)},
      {"peste 65536 de octeți", {200, JsonLung(65537)}, tacut},
      {"valoarea încape, restul nu e citit",
       {200, R"({"version":"2.0.15","ocupat":1})" + Octeti(70000, ' ') + "gunoi"},
       Activ(1, 0, false)},
  };
  auto m = Mediu();
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    fals.raspunde(c.raspuns);
    EXPECT_EQ(m.StareAgentului(), c.astept);
  }
}

TEST_F(MediuRealTest, AgentulPreaIncet) {
  AgentFals fals(agent);
  fals.raspunde({200, R"({"version":"2.0.15","tinta":"2.0.16","canal":"proba"})", 5s});
  auto m = Mediu(300ms);
  const auto start = Ceas::now();
  EXPECT_EQ(m.StareAgentului(), actualizare::StareAgent{});
  EXPECT_EQ(m.TintaBrokerului(), (std::pair<std::string, std::string>{}));
  EXPECT_EQ(detaliu::SanatateaDe(agent.adresa(), 300ms, *paza).second, false);
  EXPECT_LT(Ceas::now() - start, 3s);
}

TEST_F(MediuRealTest, TintaBrokerului) {
  AgentFals fals(agent);
  using Pereche = std::pair<std::string, std::string>;
  struct Caz {
    const char* nume;
    AgentFals::Raspuns raspuns;
    Pereche astept;
  };
  const Caz cazuri[] = {
      {"cerere", {200, R"({"tinta":"2.0.16","canal":"proba","alta":1})"}, {"2.0.16", "proba"}},
      {"doar canal", {200, R"({"tinta":"","canal":"toti"})"}, {"", "toti"}},
      {"stare 500", {500, R"({"tinta":"2.0.16","canal":"proba"})"}, {}},
      {"JSON invalid", {200, "{"}, {}},
      {"tip greșit", {200, R"({"tinta":2,"canal":"proba"})"}, {}},
  };
  auto m = Mediu();
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    fals.raspunde(c.raspuns);
    EXPECT_EQ(m.TintaBrokerului(), c.astept);
  }
  EXPECT_EQ(agent.cereri().size(), std::size(cazuri));
  for (const auto& cale : agent.cereri()) EXPECT_EQ(cale, "/api/actualizare");
}

TEST_F(MediuRealTest, SanatateaBarei) {
  AgentFals fals(agent);
  adresaBarei = agent.adresa();
  using actualizare::Sanatate;
  struct Caz {
    const char* nume;
    AgentFals::Raspuns raspuns;
    std::pair<Sanatate, bool> astept;
  };
  const Caz cazuri[] = {
      {"răspuns bun",
       {200, R"({"version":"2.0.16","broker_conectat":true,"sesiune":"2","ocupat":"nu contează"})"},
       {Sanatate{.Versiune = "2.0.16", .TunelConectat = true, .Sesiune = "2"}, true}},
      {"fără tunel", {200, R"({"version":"2.0.16"})"}, {Sanatate{.Versiune = "2.0.16"}, true}},
      {"versiune goală", {200, R"({"version":"","broker_conectat":true})"}, {Sanatate{}, false}},
      {"sesiune număr", {200, R"({"version":"2.0.16","sesiune":2})"}, {Sanatate{}, false}},
      {"stare 503", {503, R"({"version":"2.0.16"})"}, {Sanatate{}, false}},
      {"peste 65536 de octeți", {200, JsonLung(65537)}, {Sanatate{}, false}},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    fals.raspunde(c.raspuns);
    EXPECT_EQ(sanatateaBarei(*paza), c.astept);
  }
}

TEST_F(MediuRealTest, SemnaturaSistemuluiTreceNeschimbata) {
  std::vector<std::string> vazute;
  semnaturaOS = [&](const std::string& cale) -> Poate<void> {
    vazute.push_back(cale);
    return platforma::Esec("semnatarul e altul");
  };
  auto r = Mediu().VerificaSemnaturaSistemului("/x/setup.exe");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "semnatarul e altul");
  EXPECT_EQ(vazute, std::vector<std::string>{"/x/setup.exe"});
}

TEST_F(MediuRealTest, GlobaleleImpliciteRefuza) {
  // The defaults, before the entry point sets the real functions.
  EXPECT_FALSE(semnaturaOS("/x/setup.exe"));
  EXPECT_FALSE(pornesteDetasat("/x/vidovurodore", {"garda"}));
  EXPECT_EQ(cheiManifest(), actualizare::CheiPublice());
  EXPECT_EQ(adresaBarei, "http://127.0.0.1:5184");
}

TEST_F(MediuRealTest, PornesteGardaDinCopie) {
  struct Pornire {
    std::string exe;
    std::vector<std::string> argumente;
  };
  std::vector<Pornire> porniri;
  pornesteDetasat = [&](const std::string& exe, const std::vector<std::string>& a) -> Poate<void> {
    porniri.push_back({exe, a});
    return {};
  };
  const auto exe = caleaExecutabilului();
  ASSERT_TRUE(exe) << exe.error().text();
  const std::string copie = Alatura(Alatura(date, "garda"), platforma::NumeFisier(*exe));
  auto m = Mediu();
  const std::string nou = Alatura(date, "descarcari/2.0.16/setup.exe");
  const std::string vechi = Alatura(date, "descarcari/2.0.15/setup.exe");
  suport::ScrieFisierTest(nou, "nou");
  suport::ScrieFisierTest(vechi, "vechi");

  ASSERT_TRUE(m.PornesteGarda("2.0.16", nou, ""));
  // The second start finds an older copy and replaces it.
  suport::ScrieFisierTest(copie, "o copie veche");
  ASSERT_TRUE(m.PornesteGarda("2.0.16", nou, vechi));

  ASSERT_EQ(porniri.size(), 2u);
  EXPECT_EQ(porniri[0].exe, copie);
  EXPECT_EQ(porniri[0].argumente, (std::vector<std::string>{"garda", "2.0.16", nou, ""}));
  EXPECT_EQ(porniri[1].argumente, (std::vector<std::string>{"garda", "2.0.16", nou, vechi}));
  EXPECT_EQ(suport::CitesteFisierTest(copie), suport::CitesteFisierTest(*exe));
  EXPECT_FALSE(Exista(copie + ".nou"));
}

TEST_F(MediuRealTest, PornesteGardaEsuata) {
  int porniri = 0;
  pornesteDetasat = [&](const std::string&, const std::vector<std::string>&) -> Poate<void> {
    ++porniri;
    return platforma::Esec("CreateProcessW: acces refuzat");
  };
  auto m = Mediu();
  const std::string pachet = Alatura(date, "descarcari/2.0.16/setup.exe");
  suport::ScrieFisierTest(pachet, "nou");
  auto r = m.PornesteGarda("2.0.16", pachet, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "CreateProcessW: acces refuzat");
  EXPECT_EQ(porniri, 1);

  // A copy that cannot be made: no guard is started.
  const auto exe = caleaExecutabilului();
  ASSERT_TRUE(exe);
  const std::string copie = Alatura(Alatura(date, "garda"), platforma::NumeFisier(*exe));
  ASSERT_TRUE(platforma::CreeazaDirector(copie + ".nou", std::filesystem::perms::owner_all));
  EXPECT_FALSE(m.PornesteGarda("2.0.16", pachet, ""));
  EXPECT_EQ(porniri, 1);
}

}  // namespace
}  // namespace vidovurodore
