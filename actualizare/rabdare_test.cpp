// What a busy server asks and the back-off of failed manifest downloads.
#include "actualizare/rabdare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/suport/moment.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;
using suport::La;

TEST(CitesteReiaDupa, AmbeleFormeSiPlafonul) {
  const Timp acum = La("2026-12-17T10:00:00+02:00");
  struct Caz {
    const char* valoare;
    std::optional<const char*> la;  // nothing: not a Retry-After
  };
  const Caz cazuri[] = {
      {"600", "2026-12-17T10:10:00+02:00"},
      {"0", "2026-12-17T10:00:00+02:00"},
      {"21600", "2026-12-17T16:00:00+02:00"},
      // Longer than 6 hours, in seconds or as a date, waits 6 hours.
      {"21601", "2026-12-17T16:00:00+02:00"},
      {"99999999999999999999999", "2026-12-17T16:00:00+02:00"},
      {"Thu, 17 Dec 2026 08:30:00 GMT", "2026-12-17T10:30:00+02:00"},
      {"Fri, 18 Dec 2026 08:30:00 GMT", "2026-12-17T16:00:00+02:00"},
      // A date already past means now.
      {"Wed, 16 Dec 2026 08:30:00 GMT", "2026-12-17T10:00:00+02:00"},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {" 600", std::nullopt},
      {"Thu, 17 Dec 2026 08:30:00 UTC", std::nullopt},
      {"Thursday, 17-Dec-26 08:30:00 GMT", std::nullopt},
      {"Thu, 17 Dex 2026 08:30:00 GMT", std::nullopt},
      {"Thu, 17 Dec 2026 25:30:00 GMT", std::nullopt},
  };
  for (const auto& c : cazuri) {
    const auto t = CitesteReiaDupa(c.valoare, acum);
    ASSERT_EQ(t.has_value(), c.la.has_value()) << c.valoare;
    if (!t) continue;
    EXPECT_EQ(t->rfc3339(), *c.la) << c.valoare;
  }
}

TEST(PasRevenire, DoubleazaDeLaUnMinutLaOOraCuAbatereDinLoc) {
  struct Caz {
    std::int64_t n;
    double loc;
    Durata pas;
  };
  const Caz cazuri[] = {
      {1, 0.5, 1min},
      {2, 0.5, 2min},
      {3, 0.5, 4min},
      {4, 0.5, 8min},
      {5, 0.5, 16min},
      {6, 0.5, 32min},
      {7, 0.5, 60min},
      {8, 0.5, 60min},
      {1000, 0.5, 60min},
      {0, 0.5, 1min},
      // The place moves a step by up to a fifth either way.
      {1, 0.0, 48s},
      {1, 0.75, 66s},
      {7, 0.0, 48min},
      {7, 0.999999999, 72min},
  };
  for (const auto& c : cazuri) {
    EXPECT_NEAR(std::chrono::duration<double>(PasRevenire(c.n, c.loc)).count(),
                std::chrono::duration<double>(c.pas).count(), 0.001)
        << c.n << " " << c.loc;
  }
}

TEST(RabdareServer, OcupatCuSiFaraReiaDupa) {
  const Timp acum = La("2026-12-17T10:00:00Z");
  const auto ocupat = [](const char* reiaDupa) {
    platforma::Eroare e("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
    e.cuDetaliu(reiaDupa);
    return platforma::Eroare::Inveleste("manifestul nu s-a putut descărca: ", e);
  };

  RabdareServer r;
  EXPECT_TRUE(r.manifestLiber(acum));
  r.EsecManifest(ocupat("600"), acum, "masina", false);
  EXPECT_FALSE(r.serverLiber(acum.plus(599s)));
  EXPECT_TRUE(r.serverLiber(acum.plus(660s)));
  EXPECT_EQ(r.manifestDupa(), r.serverDupa());
  EXPECT_TRUE(r.descarcatLa().zero());

  // Without Retry-After the server's hold is a back-off of its own: about a minute, then two.
  RabdareServer f;
  f.EsecManifest(ocupat(""), acum, "masina", false);
  EXPECT_FALSE(f.serverLiber(acum.plus(47s)));
  EXPECT_TRUE(f.serverLiber(acum.plus(73s)));
  f.EsecManifest(ocupat(""), acum.plus(2min), "masina", false);
  EXPECT_FALSE(f.serverLiber(acum.plus(2min + 95s)));
  EXPECT_TRUE(f.serverLiber(acum.plus(2min + 145s)));

  // A package's busy answer holds the server too; any failure backs package downloads off, and a
  // download that works ends the back-off.
  RabdareServer p;
  p.EsecPachet(platforma::Eroare("pachetul 2.0.16: 404 Not Found"), acum, "masina");
  EXPECT_TRUE(p.serverLiber(acum));
  EXPECT_FALSE(p.pachetLiber(acum.plus(47s)));
  EXPECT_TRUE(p.pachetLiber(acum.plus(73s)));
  p.EsecPachet(ocupat("30"), acum.plus(2min), "masina");
  EXPECT_FALSE(p.serverLiber(acum.plus(2min + 29s)));
  EXPECT_TRUE(p.manifestLiber(acum.plus(2min + 33s)));
  EXPECT_FALSE(p.pachetLiber(acum.plus(2min + 95s)));
  EXPECT_TRUE(p.pachetLiber(acum.plus(2min + 145s)));
  p.ReusitaPachet();
  EXPECT_TRUE(p.pachetLiber(acum.plus(2min + 33s)));

  // A refused manifest backs off and remembers it was downloaded; success forgets the failures.
  RabdareServer m;
  m.EsecManifest(platforma::Eroare("manifest invalid: seq trebuie să fie pozitiv"), acum, "masina",
                 true);
  EXPECT_TRUE(m.serverLiber(acum));
  EXPECT_FALSE(m.manifestLiber(acum.plus(47s)));
  EXPECT_EQ(m.descarcatLa(), acum);
  EXPECT_EQ(m.ultimaEroare(), "manifest invalid: seq trebuie să fie pozitiv");
  m.ReusitaManifest(acum.plus(2min));
  EXPECT_TRUE(m.manifestLiber(acum.plus(2min)));
  EXPECT_EQ(m.ultimaEroare(), "");
}

// An HTTP-date Retry-After brings the fleet back over a tenth of the wait, each machine never
// before the date; the cap of 6 hours holds with the spread.
TEST(RabdareServer, ReiaDupaImprastiatPeOZecime) {
  const Timp acum = La("2026-12-17T10:00:00Z");
  struct Caz {
    const char* reiaDupa;
    platforma::Durata asteptare;
  };
  const Caz cazuri[] = {{"Thu, 17 Dec 2026 11:00:00 GMT", 1h}, {"600", 10min}, {"99999", 6h}};
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.reiaDupa);
    std::vector<Timp> revin;
    for (int i = 0; i < 50; ++i) {
      platforma::Eroare e("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
      e.cuDetaliu(c.reiaDupa);
      RabdareServer r;
      r.EsecManifest(e, acum, "masina-" + std::to_string(i), false);
      EXPECT_FALSE(r.serverDupa().inainte(acum.plus(c.asteptare)));
      EXPECT_FALSE(acum.plus(c.asteptare + c.asteptare / 10).inainte(r.serverDupa()));
      EXPECT_FALSE(acum.plus(kReiaDupaMaxim).inainte(r.serverDupa()));
      revin.push_back(r.serverDupa());
    }
    std::sort(revin.begin(), revin.end(),
              [](const Timp& a, const Timp& b) { return a.inainte(b); });
    const auto diferite = std::unique(revin.begin(), revin.end()) - revin.begin();
    EXPECT_GT(diferite, c.asteptare < 6h ? 40 : 0);
  }
}

// What a restarted service takes up from the state file: the holds and the counts, never a hold
// more than 6 hours ahead; what is over is not written.
TEST(RabdareServer, RepornireaPreiaDinStare) {
  const Timp acum = La("2026-12-17T10:00:00Z");
  platforma::Eroare ocupat("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
  ocupat.cuDetaliu("600");
  RabdareServer inainte;
  inainte.EsecManifest(ocupat, acum, "masina", false);
  inainte.EsecPachet(platforma::Eroare("pachetul 2.0.16: 404 Not Found"), acum, "masina");
  Stare s;
  inainte.Pastreaza(s, acum);
  const Stare citita = ParseazaStarea(SerializeazaStarea(s)).value();
  EXPECT_EQ(citita, s);

  RabdareServer dupa;
  dupa.Preia(citita, acum.plus(1min));
  EXPECT_EQ(dupa.serverDupa(), inainte.serverDupa());
  EXPECT_EQ(dupa.manifestDupa(), inainte.manifestDupa());
  EXPECT_EQ(dupa.pachetDupa(), inainte.pachetDupa());
  EXPECT_EQ(dupa.esecuriManifest(), 1);
  // Taken up once: a later cycle's state does not undo what the service learned since.
  dupa.ReusitaManifest(acum.plus(11min));
  dupa.Preia(citita, acum.plus(12min));
  EXPECT_EQ(dupa.esecuriManifest(), 0);
  Stare tarziu;
  dupa.Pastreaza(tarziu, acum.plus(12min));
  EXPECT_TRUE(tarziu.ServerDupa.zero());
  EXPECT_TRUE(tarziu.ManifestDupa.zero());

  // A year ahead (a clock set back, or a damaged file): 6 hours at most.
  Stare viitor;
  viitor.ServerDupa = viitor.ManifestDupa = viitor.PachetDupa = acum.plus(24h * 365);
  RabdareServer r;
  r.Preia(viitor, acum);
  EXPECT_EQ(r.serverDupa(), acum.plus(6h));
  EXPECT_EQ(r.manifestDupa(), acum.plus(6h));
  EXPECT_EQ(r.pachetDupa(), acum.plus(6h));

  // A file of an earlier version, without these keys, holds nothing.
  RabdareServer vechi;
  vechi.Preia(ParseazaStarea(R"({"instalata": "2.0.15"})").value(), acum);
  EXPECT_TRUE(vechi.manifestLiber(acum));
  EXPECT_TRUE(vechi.pachetLiber(acum));
}

}  // namespace
}  // namespace actualizare
