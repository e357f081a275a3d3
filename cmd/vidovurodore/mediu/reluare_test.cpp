// Downloads that go on across cycles, through the real environment and the program's own HTTP
// client against a loopback server that breaks off, ignores ranges or answers other ones: each
// road ends with the whole package checked, or with a refusal of a whole download, and never with
// the bytes of two files joined.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <regex>

#include "actualizare/ciclu.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;
using platforma::Exista;
namespace faza = actualizare::faza;

constexpr const char* kRadacina = "/descarca/rudad-evorizo";

std::string Instalator(char c) {
  std::string s(20000, c);
  for (std::size_t i = 0; i < s.size(); i += 7) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// How the server answers a request for the package.
struct Raspuns {
  std::string continut = Instalator('p');
  std::optional<std::size_t> felie;  // the connection drops after this many bytes of the body
  enum class Interval { Serveste, Ignora, Altul } interval = Interval::Serveste;
};

// One data folder, a loopback server with a manifest and the 2.0.15 package, and no agent: the
// cycle goes on to the guard, whose start only succeeds, as soon as the package is checked.
class Reluare {
 public:
  Reluare() {
    auto& r = web.rute();
    r.Get(std::string(kRadacina) + "/manifest.json",
          [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard l(mu);
            res.set_content(manifest, "application/json");
          });
    r.Get(std::string(kRadacina) + "/manifest.json.sig",
          [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard l(mu);
            res.set_content(suport::SemnaturaB64(cheie, manifest), "text/plain");
          });
    r.Get(std::string(kRadacina) + "/2.0.15/windows",
          [this](const httplib::Request& q, httplib::Response& res) { pachet(q, res); });
    web.porneste();
    dep.semnatura = [](const std::string&) -> platforma::Poate<void> { return {}; };
    dep.pornesteDetasat = [](const std::string&, const std::vector<std::string>&) -> Poate<void> {
      return {};
    };
    // No agent: the cycle goes on to the guard at once.
    dep.adresaAgentului = "http://127.0.0.1:1";
    publica(Instalator('p'), 1);
  }

  // The manifest names `continut` as 2.0.15's package.
  void publica(const std::string& continut, std::uint64_t seq) {
    const platforma::Json p = {{"cale", "rudad-evorizo/2.0.15/setup.exe"},
                               {"sha256", suport::Sha256Hex(continut)},
                               {"octeti", continut.size()}};
    std::lock_guard l(mu);
    manifest = platforma::Json{{"schema", 1},
                               {"seq", seq},
                               {"emis_la", "2026-12-01T10:00:00Z"},
                               {"canale", {{"toti", "2.0.15"}}},
                               {"minim", "2.0.15"},
                               {"retrase", platforma::Json::array()},
                               {"versiuni", {{"2.0.15", {{"windows", p}, {"mac", p}}}}}}
                   .dump();
  }

  void pachet(const httplib::Request& q, httplib::Response& res) {
    const_cast<httplib::Request&>(q).ranges.clear();  // answered below, as the case asks
    Raspuns r;
    {
      std::lock_guard l(mu);
      r = raspuns;
      intervale.push_back(q.get_header_value("Range"));
    }
    const std::size_t n = r.continut.size();
    std::string corp = r.continut;
    std::smatch m;
    const std::string cerut = q.get_header_value("Range");
    if (std::regex_match(cerut, m, std::regex(R"(bytes=(\d+)-)"))) {
      const std::size_t de = std::stoul(m[1].str());
      if (r.interval == Raspuns::Interval::Serveste && de < n) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(de) + "-" +
                                            std::to_string(n - 1) + "/" + std::to_string(n));
        corp = r.continut.substr(de);
      } else if (r.interval == Raspuns::Interval::Altul) {
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes 0-" + std::to_string(n - 1) + "/" + std::to_string(n));
      }
    }
    const std::size_t felie = r.felie.value_or(corp.size());
    res.set_content_provider(
        corp.size(), "application/octet-stream",
        [corp, felie](std::size_t dat, std::size_t lungime, httplib::DataSink& sink) {
          if (dat >= felie) return false;  // the connection drops
          const std::string b = corp.substr(dat, std::min(lungime, felie - dat));
          return sink.write(b.data(), b.size());
        });
  }

  // One cycle with the real environment, `dupa` after the last.
  Stare ciclu(Raspuns r, platforma::Durata dupa = 1min) {
    {
      std::lock_guard l(mu);
      raspuns = std::move(r);
    }
    mediuReal m(dir, web.adresa() + kRadacina, 10s, 1s);
    m.dep = dep;
    acum = acum.plus(dupa);
    const actualizare::Config cfg{dir, {cheie.publica}, [] { return std::string("2.0.14"); }};
    actualizare::Ciclu(m, cfg, acum);
    auto s = actualizare::CitesteStarea(Alatura(dir, "stare.json"));
    EXPECT_TRUE(s) << s.error().text();
    return s.value_or(Stare{});
  }

  std::vector<std::string> cerute() {
    std::lock_guard l(mu);
    return intervale;
  }
  std::string pachetul() const { return Alatura(dir, "descarcari/2.0.15/setup.exe"); }

  Dependinte dep;
  suport::DirectorTemporar d;
  const std::string dir = d.sub("vidovurodore");
  suport::PerecheEd25519 cheie = suport::GenereazaPereche();
  platforma::Timp acum = platforma::Timp::DinUnix(1797325529, 0, 7200);
  std::mutex mu;
  std::string manifest;
  Raspuns raspuns;
  std::vector<std::string> intervale;  // the Range header of each package request, "" for none
  suport::ServerHttp web;              // last: it stops before what its handlers use goes
};

TEST(Reluare, RupteApoiContinuate) {
  using I = Raspuns::Interval;
  struct Caz {
    const char* nume;
    Raspuns aDoua;  // the server in the cycle after the one cut short
    std::vector<std::string> cerute;
  };
  const Caz cazuri[] = {
      {"restul cu 206", {}, {"", "bytes=3000-"}},
      {"un server care nu știe de intervale: tot, cu 200",
       {.continut = Instalator('p'), .felie = {}, .interval = I::Ignora},
       {"", "bytes=3000-"}},
      {"un 206 care nu continuă fișierul: cerut din nou întreg",
       {.continut = Instalator('p'), .felie = {}, .interval = I::Altul},
       {"", "bytes=3000-", ""}},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Reluare t;
    Stare s = t.ciclu({.continut = Instalator('p'), .felie = 3000, .interval = I::Serveste});
    ASSERT_EQ(s.Faza, faza::kDescarca);
    EXPECT_TRUE(s.Motiv.starts_with("descărcarea a eșuat: GET ")) << s.Motiv;
    EXPECT_EQ(suport::CitesteFisierTest(t.pachetul() + ".partial"),
              Instalator('p').substr(0, 3000));
    s = t.ciclu(c.aDoua);
    EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
    EXPECT_EQ(suport::CitesteFisierTest(t.pachetul()), Instalator('p'));
    EXPECT_EQ(t.cerute(), c.cerute);
    EXPECT_FALSE(Exista(t.pachetul() + ".partial"));
    EXPECT_FALSE(Exista(t.pachetul() + ".partial.intrare"));
  }
}

TEST(Reluare, PartialeCareNuSeContinua) {
  const std::string p = Instalator('p');
  const auto fisa = [](const std::string& continut, std::size_t octeti) {
    return platforma::Json{
        {"octeti", octeti}, {"sha256", suport::Sha256Hex(continut)}, {"din_nou", false}}
        .dump();
  };
  struct Caz {
    const char* nume;
    std::string partial, fisa;
  };
  const Caz cazuri[] = {
      // An earlier 2.0.15 with other bytes, fetched under an earlier manifest.
      {"al altei intrări", Instalator('q').substr(0, 3000), fisa(Instalator('q'), p.size())},
      {"mai mare decât intrarea", p + "p", fisa(p, p.size())},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Reluare t;
    suport::ScrieFisierTest(t.pachetul() + ".partial", c.partial);
    suport::ScrieFisierTest(t.pachetul() + ".partial.intrare", c.fisa);
    const Stare s = t.ciclu({});
    EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
    EXPECT_EQ(t.cerute(), std::vector<std::string>{""});
    EXPECT_EQ(suport::CitesteFisierTest(t.pachetul()), p);
  }
}

TEST(Reluare, FisierulSchimbatPeServerIntreBucati) {
  // The manifest still names the first bytes; the server has another file meanwhile. The joined
  // file fails, the whole one is fetched once more and fails too: refused, with nothing kept.
  Reluare t;
  Stare s = t.ciclu({.continut = Instalator('p'), .felie = 3000});
  ASSERT_EQ(s.Faza, faza::kDescarca);
  s = t.ciclu({.continut = Instalator('q')});
  EXPECT_EQ(s.Faza, faza::kRefuzat);
  EXPECT_EQ(s.Motiv, "pachet refuzat: amprenta pachetului nu e cea din manifest");
  EXPECT_EQ(t.cerute(), (std::vector<std::string>{"", "bytes=3000-", ""}));
  EXPECT_FALSE(Exista(t.pachetul()));
  EXPECT_FALSE(Exista(t.pachetul() + ".partial"));
  EXPECT_FALSE(Exista(t.pachetul() + ".partial.intrare"));

  // Published again under the next manifest, which the machine asks for after its interval (6
  // hours and at most 36 minutes more): fetched whole and accepted.
  t.publica(Instalator('q'), 2);
  s = t.ciclu({.continut = Instalator('q')}, 6h + 36min);
  EXPECT_EQ(s.Faza, faza::kInstaleaza) << s.Motiv;
  EXPECT_EQ(suport::CitesteFisierTest(t.pachetul()), Instalator('q'));
}

}  // namespace
}  // namespace vidovurodore
