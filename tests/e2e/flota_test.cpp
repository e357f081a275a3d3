// The cycle of the real environment as one machine of a fleet, against the fake update server on
// loopback: a busy server's Retry-After is obeyed, and a version in stages reaches a machine whose
// place is inside the share reached and not one outside. The cycles run in this process in
// virtual time (the holds are measured from each cycle's own time), with the machine's identifier
// given to the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "actualizare/ciclu.h"
#include "actualizare/etape.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/text.h"
#include "tests/e2e/harness.h"
#include "tests/suport/director_temporar.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Json;

class FlotaWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"2.0.14", "2.0.15"}) {
      const std::string f = d.sub(std::string("setup-") + v + ".exe");
      suport::ScrieFisierTest(f, std::string("instalator ") + v);
      manifest.versiuni.push_back({v, f});
    }
    auto s = ServerActualizari::Porneste(d.sub("server"), 0);
    ASSERT_TRUE(s) << s.error().text();
    srv.emplace(std::move(*s));
  }

  // One cycle of machine `id`, whose data folder is its own, at `acum`.
  Stare ciclu(const std::string& id, const platforma::Timp& acum) {
    const std::string dir = d.sub("masina-" + id);
    EXPECT_TRUE(platforma::CreeazaDirector(dir, platforma::kMod755));
    vidovurodore::mediuReal m(dir, srv->baza(), 20s, 1s);
    m.identificator = id;
    const actualizare::Config cfg{dir, {}, [] { return std::string("2.0.14"); }, nullptr, &rabdare};
    actualizare::Ciclu(m, cfg, acum);
    return actualizare::CitesteStarea(platforma::Alatura(dir, "stare.json")).value_or(Stare{});
  }
  // The requests whose path ends in `cale`.
  std::size_t cereri(std::string_view cale) const {
    const auto c = srv->cereri();
    return static_cast<std::size_t>(std::count_if(c.begin(), c.end(), [&](const std::string& r) {
      // Lines from a Windows program end in a carriage return.
      return platforma::Curata(r).ends_with(cale);
    }));
  }

  suport::DirectorTemporar d;
  ManifestDeTest manifest;
  std::optional<ServerActualizari> srv;
  actualizare::RabdareServer rabdare;
};

TEST_F(FlotaWindows, ServerulOcupatNuPrimesteNicioCererePanaLaReiaDupa) {
  ASSERT_TRUE(PublicaManifest(srv->folder(), manifest));
  ASSERT_TRUE(srv->control(
      R"({"/descarca/rudad-evorizo/manifest.json": {"stare": 503, "reia_dupa": "600"}})"));
  const platforma::Timp t0 = platforma::Timp::Acum();
  Stare s = ciclu("m", t0);
  EXPECT_EQ(cereri("/manifest.json"), 1u);
  EXPECT_NE(s.Motiv.find("503"), std::string::npos) << s.Motiv;
  // Ten minutes, and this machine's share of one more.
  const platforma::Timp pana = rabdare.manifestDupa();
  EXPECT_FALSE(pana.inainte(t0.plus(600s)));
  EXPECT_FALSE(t0.plus(660s).inainte(pana));
  EXPECT_NE(s.Motiv.find("cer manifestul din nou la " + pana.rfc3339()), std::string::npos)
      << s.Motiv;
  // A cycle a minute for the ten minutes asked: not one request.
  for (int i = 1; i < 10; ++i) (void)ciclu("m", t0.plus(std::chrono::minutes(i)));
  EXPECT_EQ(srv->cereri().size(), 1u);
  ASSERT_TRUE(srv->control("{}"));
  s = ciclu("m", pana);
  EXPECT_EQ(cereri("/manifest.json"), 2u);
  EXPECT_EQ(s.Tinta, "2.0.15") << s.Motiv;
}

TEST_F(FlotaWindows, VersiuneaInEtapeAjungeNumaiLaLoculDinFractie) {
  // Half of a 24-hour rollout of 2.0.15.
  const platforma::Timp acum = platforma::Timp::Acum();
  auto text = TextulManifestului(manifest);
  ASSERT_TRUE(text) << text.error().text();
  auto j = platforma::ParseazaJson(*text);
  ASSERT_TRUE(j);
  (*j)["versiuni"]["2.0.15"]["etapa"] = {{"inceput", acum.plus(-12h).rfc3339()}, {"ore", 24}};
  ASSERT_TRUE(PublicaManifest(srv->folder(), manifest));
  ASSERT_TRUE(PublicaManifestBrut(srv->folder(), j->dump(2)));
  std::string inauntru, afara;
  for (int i = 0; inauntru.empty() || afara.empty(); ++i) {
    const std::string id = "masina-" + std::to_string(i);
    const double loc = actualizare::LoculInFlota(actualizare::kScopEtapa, id, "2.0.15");
    if (loc < 0.45 && inauntru.empty()) inauntru = id;
    if (loc > 0.55 && afara.empty()) afara = id;
  }

  Stare s = ciclu(afara, acum);
  EXPECT_EQ(s.Tinta, "");
  EXPECT_TRUE(
      s.Motiv.starts_with("lansarea în etape a versiunii 2.0.15 a ajuns la 50% din "
                          "calculatoare; aici vine de la "))
      << s.Motiv;
  EXPECT_EQ(cereri("/2.0.15/windows"), 0u);

  s = ciclu(inauntru, acum);
  EXPECT_EQ(s.Tinta, "2.0.15") << s.Motiv;
  EXPECT_EQ(cereri("/2.0.15/windows"), 1u);
}

}  // namespace
}  // namespace e2e
