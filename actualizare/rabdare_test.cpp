// What a busy server asks and the back-off of failed manifest downloads.
#include "actualizare/rabdare.h"

#include <gtest/gtest.h>

#include <chrono>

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
  EXPECT_TRUE(r.serverLiber(acum.plus(600s)));
  EXPECT_EQ(r.manifestDupa(), acum.plus(600s));
  EXPECT_TRUE(r.descarcatLa().zero());

  // Without Retry-After the server's hold is a back-off of its own: about a minute, then two.
  RabdareServer f;
  f.EsecManifest(ocupat(""), acum, "masina", false);
  EXPECT_FALSE(f.serverLiber(acum.plus(47s)));
  EXPECT_TRUE(f.serverLiber(acum.plus(73s)));
  f.EsecManifest(ocupat(""), acum.plus(2min), "masina", false);
  EXPECT_FALSE(f.serverLiber(acum.plus(2min + 95s)));
  EXPECT_TRUE(f.serverLiber(acum.plus(2min + 145s)));

  // A package's busy answer holds the server too; other failures do not.
  RabdareServer p;
  p.EsecPachet(platforma::Eroare("pachetul 2.0.16: 404 Not Found"), acum, "masina");
  EXPECT_TRUE(p.serverLiber(acum));
  p.EsecPachet(ocupat("30"), acum, "masina");
  EXPECT_FALSE(p.serverLiber(acum.plus(29s)));
  EXPECT_TRUE(p.manifestLiber(acum.plus(30s)));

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

}  // namespace
}  // namespace actualizare
