// The HTTP client against a real loopback server: status and text, caps, time limit, broken bodies,
// files.
#include "platforma/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/suport/director_temporar.h"
#include "tests/suport/server_http.h"

namespace platforma {
namespace {

using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;

constexpr auto kModFisier = fs::perms::owner_read | fs::perms::owner_write;

class ClientHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = srv.rute();
    r.Get("/salut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("bună ziua", "text/plain");
    });
    r.Get("/lipsa", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nu e", "text/plain");
    });
    r.Get("/eroare", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // The request's headers, one "name: value" per line.
    r.Get("/antete", [](const httplib::Request& req, httplib::Response& res) {
      const_cast<httplib::Request&>(req).ranges.clear();  // always the whole list, 200
      std::string text;
      for (const auto& [nume, valoare] : req.headers) text += nume + ": " + valoare + "\n";
      res.set_content(text, "text/plain");
    });
    r.Get("/gol", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "application/octet-stream");
    });
    r.Get("/muta",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/salut"); });
    r.Get(R"(/octeti/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Corp(std::stoul(req.matches[1])), "application/octet-stream");
    });
    // Headers at once, then a body that comes in pieces until it is complete.
    r.Get(R"(/bucati/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_chunked_content_provider(
          "application/octet-stream", [n](std::size_t dat, httplib::DataSink& sink) {
            const std::size_t bucata = std::min<std::size_t>(7000, n - dat);
            const std::string felie = Corp(bucata, dat);
            if (!sink.write(felie.data(), felie.size())) return false;
            if (dat + bucata == n) sink.done();
            return true;
          });
    });
    // No answer until the server stops.
    r.Get("/blocat", [this](const httplib::Request&, httplib::Response& res) {
      srv.asteapta(30s);
      res.set_content("prea târziu", "text/plain");
    });
    // Headers at once, then one byte every 50 ms for ever: every read is quick, the whole is not.
    r.Get("/picura", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](std::size_t, httplib::DataSink& sink) {
                                         if (!srv.asteapta(50ms)) return false;
                                         return sink.write("x", 1);
                                       });
    });
    // Headers and three bytes at once, then nothing until the server stops.
    r.Get("/oprit", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](std::size_t dat, httplib::DataSink& sink) {
                                         if (dat == 0) return sink.write("abc", 3);
                                         srv.asteapta(30s);
                                         return false;
                                       });
    });
    // Announces 1000 bytes, sends 400, and closes the connection. (A chunked body cut
    // short is not used: WinHTTP under Wine reports it as complete. The callers' own
    // checks, size and SHA-256, the signature, the JSON, catch a short body anyway.)
    r.Get("/rupt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [](std::size_t dat, std::size_t, httplib::DataSink& sink) {
                                 if (dat >= 400) return false;
                                 sink.write(std::string(400, 'r').data(), 400);
                                 return true;
                               });
    });
    // Ranges as a web server serves them: a 206 from the asked byte, with its Content-Range.
    r.Get(R"(/interval/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_content_provider(n, "application/octet-stream",
                               [](std::size_t dat, std::size_t lungime, httplib::DataSink& sink) {
                                 const std::string felie = Corp(lungime, dat);
                                 return sink.write(felie.data(), felie.size());
                               });
    });
    // A server that ignores ranges: the whole body, 200.
    r.Get(R"(/fara-interval/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const_cast<httplib::Request&>(req).ranges.clear();
      res.set_content(Corp(std::stoul(req.matches[1])), "application/octet-stream");
    });
    // A 206 that does not continue the file: the whole body, announced as a range from 0.
    r.Get(R"(/alt-interval/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const_cast<httplib::Request&>(req).ranges.clear();
      const std::size_t n = std::stoul(req.matches[1]);
      res.status = 206;
      res.set_header("Content-Range", "bytes 0-" + std::to_string(n - 1) + "/" + std::to_string(n));
      res.set_content(Corp(n), "application/octet-stream");
    });
    // A busy server, with its Retry-After in each form; a redirect whose own Retry-After the
    // answer at the end of it does not carry.
    r.Get("/ocupat", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_header("Retry-After", "120");
      res.set_content("mai târziu", "text/plain");
    });
    r.Get("/prea-multe", [](const httplib::Request&, httplib::Response& res) {
      res.status = 429;
      res.set_header("Retry-After", "Thu, 17 Dec 2026 08:30:00 GMT");
    });
    r.Get("/muta-reia", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/salut");
      res.set_header("Retry-After", "5");
    });
    // A server that asks who is calling, in the schemes that the machine's account answers;
    // every Authorization it is sent is kept.
    r.Get("/cine", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.has_header("Authorization")) {
        const std::lock_guard l(mu);
        autorizari.push_back(req.get_header_value("Authorization"));
      }
      res.status = 401;
      res.set_header("WWW-Authenticate", "Negotiate");
      res.set_header("WWW-Authenticate", "NTLM");
      res.set_content("cine ești?", "text/plain");
    });
    srv.porneste();
  }

  // `n` bytes of a body that shows where each byte sits, from position `de`.
  static std::string Corp(std::size_t n, std::size_t de = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (de + i) % 26);
    return s;
  }

  std::string Url(const std::string& cale) const { return srv.adresa() + cale; }

  suport::ServerHttp srv;
  suport::DirectorTemporar dir;
  std::mutex mu;
  std::vector<std::string> autorizari;
};

TEST_F(ClientHttpTest, StareSiText) {
  struct Caz {
    const char* cale;
    int cod;
    const char* stare;
    const char* corp;
  };
  const Caz cazuri[] = {
      {"/salut", 200, "200 OK", "bună ziua"},
      {"/lipsa", 404, "404 Not Found", "nu e"},
      {"/eroare", 500, "500 Internal Server Error", ""},
      {"/gol", 200, "200 OK", ""},
      {"/muta", 200, "200 OK", "bună ziua"},  // the redirect is followed
  };
  const ClientHttp client(5s);
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale);
    auto r = client.Get(Url(c.cale), 1024);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, c.cod);
    EXPECT_EQ(r->stare, c.stare);
    EXPECT_EQ(r->corp, c.corp);
    EXPECT_EQ(r->octeti, r->corp.size());
  }
  EXPECT_EQ(srv.cereri(),
            (std::vector<std::string>{"/salut", "/lipsa", "/eroare", "/gol", "/muta", "/salut"}));
}

// The server's Retry-After reaches the caller, in memory and to a file alike, as it was sent.
TEST_F(ClientHttpTest, ReiaDupa) {
  struct Caz {
    const char* cale;
    int cod;
    const char* reiaDupa;
  };
  const Caz cazuri[] = {
      {"/ocupat", 503, "120"},
      {"/prea-multe", 429, "Thu, 17 Dec 2026 08:30:00 GMT"},
      {"/muta-reia", 200, ""},
      {"/salut", 200, ""},
  };
  const ClientHttp client(5s);
  const std::string cale = dir.sub("reia");
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale);
    auto r = client.Get(Url(c.cale), 1024);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, c.cod);
    EXPECT_EQ(r->reiaDupa, c.reiaDupa);
    auto f = client.GetInFisierDeLa(Url(c.cale), cale, kModFisier, 1024, 0);
    ASSERT_TRUE(f) << f.error().text();
    EXPECT_EQ(f->reiaDupa, c.reiaDupa);
  }
}

// A server's challenge is never answered, by either client: not with the machine's account (which
// Negotiate and NTLM would give), not at all. The 401 comes back as the status, once, and a
// download leaves its file untouched. (On Windows the automatic logon policy decides this too;
// under Wine, whose NTLM has no domain, the real machine's answer is proven by the test kit.)
TEST_F(ClientHttpTest, UnServerCareCereAutentificareNuPrimesteNimic) {
  for (const auto proxy : {ClientHttp::Proxy::AlPlatformei, ClientHttp::Proxy::Niciunul}) {
    SCOPED_TRACE(proxy == ClientHttp::Proxy::Niciunul ? "agent" : "server");
    const ClientHttp client(5s, proxy);
    auto r = client.Get(Url("/cine"), 1024);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, 401);
    EXPECT_EQ(r->stare, "401 Unauthorized");
    const std::string cale = dir.sub("cine.bin");
    auto f = client.GetInFisierDeLa(Url("/cine"), cale, kModFisier, 1024, 0);
    ASSERT_TRUE(f) << f.error().text();
    EXPECT_EQ(f->stare, "401 Unauthorized");
    EXPECT_FALSE(Exista(cale));
  }
  EXPECT_EQ(srv.cereri(), (std::vector<std::string>(4, "/cine")));
  const std::lock_guard l(mu);
  EXPECT_TRUE(autorizari.empty()) << autorizari.front();
}

// The agent's client follows no redirect: the agent cannot send the service's request elsewhere.
TEST_F(ClientHttpTest, ClientulAgentuluiNuUrmeazaRedirectionari) {
  auto r = ClientHttp(5s, ClientHttp::Proxy::Niciunul).Get(Url("/muta"), 1024);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->cod, 302);
  EXPECT_EQ(srv.cereri(), std::vector<std::string>{"/muta"});
}

// Whom the machine's account is offered to: a proxy's first challenge in Negotiate or NTLM, and
// nothing else.
TEST(AutentificareHttp, ContulMasiniiDoarPentruProxy) {
  using detaliu::TintaAutentificare;
  struct Caz {
    TintaAutentificare tinta;
    unsigned oferite;
    bool dejaRaspuns;
    unsigned schema;
  };
  constexpr unsigned kNego = detaliu::kSchemaNegotiate, kNtlm = detaliu::kSchemaNtlm,
                     kBasic = detaliu::kSchemaBasic, kDigest = detaliu::kSchemaDigest,
                     kAlta = detaliu::kSchemaAlta;
  const Caz cazuri[] = {
      {TintaAutentificare::Proxy, kNego | kNtlm, false, kNego},
      {TintaAutentificare::Proxy, kNtlm, false, kNtlm},
      {TintaAutentificare::Proxy, kNego, false, kNego},
      {TintaAutentificare::Proxy, kNtlm | kBasic, false, kNtlm},
      {TintaAutentificare::Proxy, kBasic, false, 0},
      {TintaAutentificare::Proxy, kDigest | kBasic | kAlta, false, 0},
      {TintaAutentificare::Proxy, 0, false, 0},
      {TintaAutentificare::Proxy, kNego | kNtlm, true, 0},  // refused once: the 407 stands
      {TintaAutentificare::Server, kNego | kNtlm, false, 0},
      {TintaAutentificare::Server, kNtlm, false, 0},
      {TintaAutentificare::Server, kNego, false, 0},
      {TintaAutentificare::Server, kBasic, false, 0},
      {TintaAutentificare::Server, kNego | kNtlm, true, 0},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(detaliu::SchemaContuluiMasinii(c.tinta, c.oferite, c.dejaRaspuns), c.schema)
        << (c.tinta == TintaAutentificare::Proxy ? "proxy " : "server ") << c.oferite << " "
        << c.dejaRaspuns;
  }
}

TEST_F(ClientHttpTest, NiciunAntetAlProgramului) {
  const ClientHttp client(5s);
  auto r = client.Get(Url("/antete"), 4096);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->cod, 200);
  EXPECT_NE(r->corp.find("Host: 127.0.0.1:"), std::string::npos) << r->corp;
  // The server learns nothing of the program: no agent name, nothing of its own.
  EXPECT_EQ(r->corp.find("User-Agent"), std::string::npos) << r->corp;
  EXPECT_EQ(r->corp.find("vidovurodore"), std::string::npos) << r->corp;

  const std::string cale = dir.sub("antete.txt");
  auto f = client.GetInFisier(Url("/antete"), cale, kModFisier, 4096);
  ASSERT_TRUE(f) << f.error().text();
  EXPECT_EQ(suport::CitesteFisierTest(cale).find("User-Agent"), std::string::npos)
      << suport::CitesteFisierTest(cale);
}

TEST_F(ClientHttpTest, StandardTextWhenTheServerGivesNone) {
  EXPECT_EQ(detaliu::TextStare(404, ""), "404 Not Found");
  EXPECT_EQ(detaliu::TextStare(404, " Lipsă \r\n"), "404 Lipsă");
  EXPECT_EQ(detaliu::TextStare(599, ""), "599");
}

// Reading stops at cap + 1 bytes: a body of exactly the cap comes whole, anything longer
// comes as cap + 1 bytes, which the caller's rule (more than the cap) refuses.
TEST_F(ClientHttpTest, PlafonInMemorie) {
  constexpr std::size_t plafon = 100000;
  struct Caz {
    std::string cale;
    std::size_t primit;
  };
  const Caz cazuri[] = {
      {"/octeti/100000", plafon}, {"/octeti/100001", plafon + 1}, {"/octeti/3000000", plafon + 1},
      {"/bucati/100000", plafon}, {"/bucati/100001", plafon + 1}, {"/bucati/3000000", plafon + 1},
      {"/octeti/0", 0},
  };
  const ClientHttp client(10s);
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale);
    auto r = client.Get(Url(c.cale), plafon);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, 200);
    EXPECT_EQ(r->corp.size(), c.primit);
    EXPECT_EQ(r->corp, Corp(c.primit));
  }
}

// The three servers hold a request for 30 s or more: a client without a whole-request limit
// would take that long. The bound below sits far from the 400 ms limit, so a loaded machine does
// not reach it, and far below the servers' 30 s.
constexpr auto kMultPesteLimita = 15s;

TEST_F(ClientHttpTest, LimitaDeTimpCuprindeTotul) {
  const ClientHttp client(400ms);
  for (const char* cale : {"/blocat", "/oprit", "/picura"}) {
    SCOPED_TRACE(cale);
    const auto start = Ceas::now();
    auto r = client.Get(Url(cale), 1 << 20);
    const auto durata = Ceas::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fel(), Fel::TimpExpirat) << r.error().text();
    EXPECT_EQ(r.error().text().rfind("GET " + Url(cale) + ": ", 0), 0u) << r.error().text();
    EXPECT_GE(durata, 350ms);
    EXPECT_LT(durata, kMultPesteLimita);

    const std::string dest = dir.sub("blocat");
    const auto startFisier = Ceas::now();
    auto f = client.GetInFisier(Url(cale), dest, kModFisier, 1 << 20);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().fel(), Fel::TimpExpirat) << f.error().text();
    EXPECT_LT(Ceas::now() - startFisier, kMultPesteLimita);
  }
}

TEST_F(ClientHttpTest, LegaturaInchisaInMijloculCorpului) {
  const ClientHttp client(5s);
  auto r = client.Get(Url("/rupt"), 1 << 20);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().fel(), Fel::TimpExpirat);
  EXPECT_EQ(r.error().text().rfind("GET " + Url("/rupt") + ": ", 0), 0u) << r.error().text();

  // What was written before the break stays; the caller decides what to do with it.
  const std::string dest = dir.sub("rupt");
  auto f = client.GetInFisier(Url("/rupt"), dest, kModFisier, 1 << 20);
  ASSERT_FALSE(f);
  EXPECT_NE(f.error().fel(), Fel::TimpExpirat);
  EXPECT_LE(suport::CitesteFisierTest(dest).size(), 400u);
}

TEST_F(ClientHttpTest, ServerAbsent) {
  int port = 0;
  {
    suport::ServerHttp oprit;
    oprit.porneste();
    port = oprit.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/salut";
  auto r = ClientHttp(5s).Get(url, 10);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().fel(), Fel::TimpExpirat);
  EXPECT_EQ(r.error().text().rfind("GET " + url + ": ", 0), 0u) << r.error().text();
}

TEST_F(ClientHttpTest, InFisier) {
  struct Caz {
    std::string cale;
    std::uint64_t plafon;
    int cod;
    bool fisier;        // whether the file exists afterwards
    std::size_t scris;  // its size
  };
  const Caz cazuri[] = {
      {"/octeti/300000", 1 << 20, 200, true, 300000},
      {"/bucati/300000", 1 << 20, 200, true, 300000},
      {"/octeti/300000", 300000, 200, true, 300000},
      {"/octeti/300000", 1000, 200, true, 1000},  // cut at the cap, no error
      {"/bucati/300000", 299999, 200, true, 299999},
      {"/gol", 1000, 200, true, 0},
      {"/lipsa", 1000, 404, false, 0},  // the file is not touched
      {"/eroare", 1000, 500, false, 0},
  };
  const ClientHttp client(10s);
  int i = 0;
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale + " " + std::to_string(c.plafon));
    const std::string dest = dir.sub("f" + std::to_string(i++));
    auto r = client.GetInFisier(Url(c.cale), dest, kModFisier, c.plafon);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, c.cod);
    EXPECT_TRUE(r->corp.empty());
    ASSERT_EQ(Exista(dest), c.fisier);
    if (c.fisier) {
      EXPECT_EQ(r->octeti, c.scris);
      EXPECT_EQ(suport::CitesteFisierTest(dest), Corp(c.scris));
    }
  }
}

// The rest of a file whose beginning is already there.
TEST_F(ClientHttpTest, InFisierDeLa) {
  struct Caz {
    std::string cale;
    std::uint64_t de, plafon;
    int cod;
    bool adaugat;
    std::string fisier;  // the file afterwards
  };
  const std::string inceput = Corp(400);
  const Caz cazuri[] = {
      {"/interval/1000", 400, 1 << 20, 206, true, Corp(1000)},
      {"/interval/1000", 400, 700, 206, true, Corp(700)},  // the cap counts the whole file
      {"/interval/1000", 0, 1 << 20, 200, false, Corp(1000)},
      {"/fara-interval/1000", 400, 1 << 20, 200, false, Corp(1000)},
      {"/fara-interval/1000", 400, 600, 200, false, Corp(600)},
      {"/alt-interval/1000", 400, 1 << 20, 206, false, inceput},  // not touched
      {"/eroare", 400, 1 << 20, 500, false, inceput},
  };
  const ClientHttp client(10s);
  int i = 0;
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale + " de la " + std::to_string(c.de));
    const std::string dest = dir.sub("r" + std::to_string(i++));
    suport::ScrieFisierTest(dest, c.de > 0 ? inceput : std::string(50, 'z'));
    auto r = client.GetInFisierDeLa(Url(c.cale), dest, kModFisier, c.plafon, c.de);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->cod, c.cod);
    EXPECT_EQ(r->adaugat, c.adaugat);
    EXPECT_EQ(suport::CitesteFisierTest(dest), c.fisier);
  }
}

TEST_F(ClientHttpTest, ReluareaCereDoarIntervalul) {
  const std::string dest = dir.sub("antete.txt");
  suport::ScrieFisierTest(dest, "x");
  // /antete answers 200 whatever the range: the file then holds the request's headers.
  auto r = ClientHttp(5s).GetInFisierDeLa(Url("/antete"), dest, kModFisier, 4096, 123);
  ASSERT_TRUE(r) << r.error().text();
  const std::string antete = suport::CitesteFisierTest(dest);
  EXPECT_NE(antete.find("Range: bytes=123-\n"), std::string::npos) << antete;
  EXPECT_EQ(antete.find("User-Agent"), std::string::npos) << antete;
}

TEST_F(ClientHttpTest, InceputulIntervalului) {
  EXPECT_EQ(detaliu::InceputInterval("bytes 400-999/1000"), 400u);
  EXPECT_EQ(detaliu::InceputInterval(" bytes 0-0/1 "), 0u);
  EXPECT_EQ(detaliu::InceputInterval("bytes 400-999/*"), 400u);
  for (const char* rau : {"bytes 400-999/999", "bytes 500-400/1000", "bytes */1000",
                          "octets 400-999/1000", "bytes 400-/1000", "bytes 400-999", ""}) {
    EXPECT_EQ(detaliu::InceputInterval(rau), std::nullopt) << rau;
  }
}

TEST_F(ClientHttpTest, InFisierGolesteCeEraAcolo) {
  const std::string dest = dir.sub("pachet");
  suport::ScrieFisierTest(dest, std::string(500000, 'z'));
  auto r = ClientHttp(5s).GetInFisier(Url("/octeti/10"), dest, kModFisier, 100);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(suport::CitesteFisierTest(dest), Corp(10));
}

TEST_F(ClientHttpTest, InFisierCeNuSePoateCrea) {
  const std::string dest = dir.sub("nu/exista/pachet");
  auto r = ClientHttp(5s).GetInFisier(Url("/octeti/10"), dest, kModFisier, 100);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find(dest), std::string::npos) << r.error().text();
}

}  // namespace
}  // namespace platforma
