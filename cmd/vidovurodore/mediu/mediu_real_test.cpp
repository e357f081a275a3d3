// The real environment against a loopback update server and a fake agent.
#include "cmd/vidovurodore/mediu/mediu_real.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/cripto.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/fus_orar.h"
#include "tests/suport/port_neascultat.h"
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
  std::string Baza() const { return web.adresa() + kRadacina; }
  std::vector<std::string> Cerut(std::initializer_list<const char*> cai) const {
    std::vector<std::string> r;
    for (const char* c : cai) r.push_back(kRadacina + std::string(c));
    return r;
  }

  mediuReal Mediu(Durata limitaAgent = 2s) const {
    mediuReal m(date, Baza(), 10s, limitaAgent);
    m.dep = dep;
    m.dep.adresaAgentului = agent.adresa();
    m.paza = paza;
    return m;
  }

  // What the environment is handed; the fake agent's address is put in by Mediu.
  Dependinte dep;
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
  // The settings a cycle runs with; the update server's base is the build's (the end-to-end
  // tests reach their server through it).
  const mediuReal m = mediuNou(date, {});
  EXPECT_EQ(m.dep.adresaAgentului, "http://127.0.0.1:5184");
  EXPECT_EQ(m.web.limita(), Durata(120s));
  EXPECT_EQ(m.limitaAgent, Durata(3s));
  EXPECT_EQ(mediuNou(date, {}).Sistem(), "windows");

  // What it is handed is what it checks and asks with.
  std::vector<std::string> verificate;
  Dependinte primite;
  primite.semnatura = [&](const std::string& cale) -> Poate<void> {
    verificate.push_back(cale);
    return {};
  };
  primite.adresaAgentului = "http://127.0.0.1:1";
  mediuReal dat = mediuNou(date, primite);
  EXPECT_TRUE(dat.VerificaSemnaturaSistemului("/x/setup.exe"));
  EXPECT_EQ(verificate, std::vector<std::string>{"/x/setup.exe"});
  EXPECT_EQ(dat.dep.adresaAgentului, "http://127.0.0.1:1");
}

// A server for one case of a table: `cale` under the update root answers `cod` with `corp`
// (nullopt: no route, 404). `oprit`: no server, an address where nothing listens.
struct ServerCaz {
  std::unique_ptr<suport::ServerHttp> s = std::make_unique<suport::ServerHttp>();
  std::unique_ptr<suport::PortNeascultat> nimeni;
  std::string baza;
  void ruta(const std::string& cale, int cod, const std::optional<std::string>& corp) {
    if (!corp) return;
    s->rute().Get(kRadacina + cale,
                  [cod, corp = *corp](const httplib::Request&, httplib::Response& r) {
                    r.status = cod;
                    r.set_content(corp, "application/octet-stream");
                  });
  }
  void porneste(bool oprit) {
    if (oprit) {
      s.reset();
      nimeni = std::make_unique<suport::PortNeascultat>();
      baza = "http://127.0.0.1:" + std::to_string(nimeni->port()) + kRadacina;
      return;
    }
    s->porneste();
    baza = s->adresa() + kRadacina;
  }
};

// The manifest and its signature: caps, what is kept of the signature, the server's errors and
// the transport's. An error's text is `eroare` after the base address (`inceput`: its beginning).
TEST_F(MediuRealTest, DescarcaManifestul) {
  struct Caz {
    const char* nume;
    int cod = 200;
    std::string manifest;
    std::optional<std::string> semnatura;
    std::string semnaturaPastrata;
    std::string eroare;  // empty: accepted
    std::vector<std::string> cereri;
    bool oprit = false;
    bool inceput = false;
  };
  const auto ambele = Cerut({"/manifest.json", "/manifest.json.sig"});
  const Caz cazuri[] = {
      {"exact 1 MiB și 4 KiB", 200, Octeti(1048576, 'm'), Octeti(4096, 's'), Octeti(4096, 's'), "",
       ambele},
      {"manifest cu un octet peste", 200, Octeti(1048577, 'm'), Octeti(10, 's'), "",
       "/manifest.json: raspuns prea mare", Cerut({"/manifest.json"})},
      {"semnătură cu un octet peste", 200, Octeti(100, 'm'), Octeti(4097, 's'), "",
       "/manifest.json.sig: raspuns prea mare", ambele},
      // The manifest's bytes stay as served; the signature loses the blanks around it.
      {"semnătură între spații", 200, "{\"octeti\": \"exact\"}\n", " \tQUJD\r\n", "QUJD", "",
       ambele},
      {"manifestul eșuat nu cere semnătura", 503, "", "QUJD", "",
       "/manifest.json: 503 Service Unavailable", Cerut({"/manifest.json"})},
      {"semnătura lipsă", 200, "{}", std::nullopt, "", "/manifest.json.sig: 404 Not Found", ambele},
      // The transport's error comes back unchanged, with the address.
      {"serverul nu răspunde", 200, "{}", "QUJD", "", "/manifest.json: ", {}, true, true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ServerCaz server;
    server.ruta("/manifest.json", c.cod, c.manifest);
    server.ruta("/manifest.json.sig", 200, c.semnatura);
    server.porneste(c.oprit);
    mediuReal m(date, server.baza, 10s);
    auto r = m.DescarcaManifest();
    if (c.eroare.empty()) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(r->octeti, c.manifest);
      EXPECT_EQ(r->semnatura, c.semnaturaPastrata);
    } else if (c.inceput) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text().rfind("GET " + server.baza + c.eroare, 0), 0u) << r.error().text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), server.baza + c.eroare);
    }
    if (server.s) {
      EXPECT_EQ(server.s->cereri(), c.cereri);
    }
  }
}

// A busy server's answers, 429 and 503, for the manifest and for a package: marked, with their
// Retry-After; any other status is an ordinary failure.
TEST_F(MediuRealTest, ServerulOcupatEMarcatCuReiaDupa) {
  struct Caz {
    int cod;
    std::optional<std::string> reiaDupa;  // the header; nullopt: none
    bool ocupat;
  };
  const Caz cazuri[] = {
      {429, "120", true},  {429, std::nullopt, true},  {503, "Sun, 06 Nov 1994 08:49:37 GMT", true},
      {500, "120", false}, {404, std::nullopt, false},
  };
  for (const Caz& c : cazuri) {
    for (const char* cale : {"/manifest.json", "/2.0.16/windows"}) {
      SCOPED_TRACE(std::to_string(c.cod) + " " + cale);
      suport::ServerHttp server;
      server.rute().Get(kRadacina + std::string(cale),
                        [&c](const httplib::Request&, httplib::Response& r) {
                          r.status = c.cod;
                          if (c.reiaDupa) r.set_header("Retry-After", *c.reiaDupa);
                          r.set_content("ocupat", "text/plain");
                        });
      server.porneste();
      mediuReal m(date, server.adresa() + kRadacina, 10s);
      const std::string dest = dir.sub("setup.exe.partial");
      platforma::Poate<void> r;
      if (std::string_view(cale) == "/manifest.json") {
        if (auto man = m.DescarcaManifest(); !man) r = platforma::Esec(man.error());
      } else {
        r = m.Descarca({.Cale = "rudad-evorizo/2.0.16/setup.exe", .Octeti = 10}, dest);
      }
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().text().find(std::to_string(c.cod) + " "), std::string::npos)
          << r.error().text();
      const platforma::Eroare* ocupat = r.error().gaseste(platforma::Fel::ServerOcupat);
      ASSERT_EQ(ocupat != nullptr, c.ocupat);
      if (ocupat) {
        EXPECT_EQ(ocupat->detaliu(), c.reiaDupa.value_or(""));
      }
    }
  }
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

// The package by its version's address: what is written over an older file, the cut at its size
// plus 1 MiB, the server's and the transport's errors.
TEST_F(MediuRealTest, DescarcaPachetul) {
  struct Caz {
    const char* nume;
    std::optional<std::size_t> trimis;  // nullopt: no such file on the server
    std::size_t scris;
    std::string eroare;  // empty: accepted
    bool oprit = false;
  };
  const Caz cazuri[] = {
      {"exact", 1000, 1000, ""},
      {"mult prea mare", 1000 + 1048576 + 5000, 1000 + 1048576, ""},
      {"exact la plafon", 1000 + 1048576, 1000 + 1048576, ""},
      {"mai mare, sub plafon", 1000 + 20, 1000 + 20, ""},
      {"mai scurt", 10, 10, ""},
      {"lipsă", std::nullopt, 0, "pachetul 2.0.16: 404 Not Found"},
      // The transport's error comes back unchanged, with the address.
      {"serverul nu răspunde", 1000, 0, "/2.0.16/windows: ", true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ServerCaz server;
    server.ruta("/2.0.16/windows", 200,
                c.trimis ? std::optional<std::string>(Octeti(*c.trimis)) : std::nullopt);
    server.porneste(c.oprit);
    mediuReal m(date, server.baza, 10s);
    const std::string dest = dir.sub("setup.exe.partial");
    platforma::StergeFisier(dest);
    if (c.eroare.empty()) suport::ScrieFisierTest(dest, Octeti(100000, 'v'));  // emptied first
    auto r = m.Descarca({.Cale = "rudad-evorizo/2.0.16/setup.exe", .Octeti = 1000}, dest);
    if (c.eroare.empty()) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(suport::CitesteFisierTest(dest), Octeti(c.scris));
    } else {
      ASSERT_FALSE(r);
      const std::string eroare = c.oprit ? "GET " + server.baza + c.eroare : c.eroare;
      if (c.oprit) {
        EXPECT_EQ(r.error().text().rfind(eroare, 0), 0u) << r.error().text();
      } else {
        EXPECT_EQ(r.error().text(), eroare);
      }
      EXPECT_FALSE(Exista(dest));
    }
    if (server.s) {
      EXPECT_EQ(server.s->cereri(), Cerut({"/2.0.16/windows"}));
    }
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

// `decalaj`: the Bucharest offset of `ultima`, seconds east of UTC.
actualizare::StareAgent Activ(std::int64_t ocupat, std::int64_t ultima, bool fereastra,
                              std::int32_t decalaj = 0) {
  actualizare::StareAgent s;
  s.Ruleaza = true;
  s.Ocupat = ocupat;
  s.FereastraDeschisa = fereastra;
  if (ultima > 0) s.UltimaCerereLa = platforma::Timp::DinUnix(ultima, 0, decalaj);
  return s;
}

TEST_F(MediuRealTest, StareaAgentului) {
  // The agent's last request is a Unix second; it is kept with the local offset of its moment.
  const suport::FusBucuresti fus;
  ASSERT_EQ(fus.eroare(), "");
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
       Activ(2, 1765800000, true, 7200)},
      {"ultima cerere vara",
       {200, R"({"version":"2.0.15","ultima_cerere_la":1783000000})"},
       Activ(0, 1783000000, false, 10800)},
      {"ultima cerere 0",
       {200, R"({"version":"2.0.15","ultima_cerere_la":0})"},
       Activ(0, 0, false)},
      {"ultima cerere negativă",
       {200, R"({"version":"2.0.15","ultima_cerere_la":-5})"},
       Activ(0, 0, false)},
      {"ultima cerere după anul 9999: ultima secundă a lui",
       {200, R"({"version":"2.0.15","ultima_cerere_la":9223372036854775807})"},
       Activ(0, platforma::Timp::kUnixMaxim, false, 7200)},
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

// The agent holds each answer for a minute (until the test's server stops); the three queries'
// 300 ms limits end them long before. The bound is far from both, so load does not reach it.
TEST_F(MediuRealTest, AgentulPreaIncet) {
  AgentFals fals(agent);
  fals.raspunde({200, R"({"version":"2.0.15","tinta":"2.0.16","canal":"proba"})", 60s});
  auto m = Mediu(300ms);
  const auto start = Ceas::now();
  EXPECT_EQ(m.StareAgentului(), actualizare::StareAgent{});
  EXPECT_EQ(m.TintaBrokerului(), (std::pair<std::string, std::string>{}));
  EXPECT_EQ(detaliu::SanatateaDe(agent.adresa(), 300ms, *paza).second, false);
  EXPECT_LT(Ceas::now() - start, 20s);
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

TEST_F(MediuRealTest, SanatateaAgentului) {
  AgentFals fals(agent);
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
    EXPECT_EQ(sanatateaAgentului(agent.adresa(), *paza), c.astept);
  }
}

TEST_F(MediuRealTest, DependinteleImpliciteRefuza) {
  // The defaults, where the entry point has not handed in the real functions.
  const Dependinte implicite;
  EXPECT_FALSE(implicite.semnatura("/x/setup.exe"));
  EXPECT_FALSE(implicite.pornesteDetasat("/x/vidovurodore", {"garda"}));
  EXPECT_EQ(implicite.chei(), actualizare::CheiPublice());
  EXPECT_EQ(implicite.adresaAgentului, "http://127.0.0.1:5184");
}

TEST_F(MediuRealTest, PornesteGardaDinCopie) {
  struct Pornire {
    std::string exe;
    std::vector<std::string> argumente;
  };
  std::vector<Pornire> porniri;
  dep.pornesteDetasat = [&](const std::string& exe,
                            const std::vector<std::string>& a) -> Poate<void> {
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
  dep.pornesteDetasat = [&](const std::string&, const std::vector<std::string>&) -> Poate<void> {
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
