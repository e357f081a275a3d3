// Tests of the progress window's view model and of the window's clock.
#include "actualizare/vedere.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace actualizare {

static void PrintTo(const VedereActualizare& v, std::ostream* o) {
  *o << "{Titlu: \"" << v.Titlu << "\", Text: \"" << v.Text << "\", Animatie: " << v.Animatie
     << ", Ton: \"" << v.Ton << "\", RamaneInca: " << v.RamaneInca.count()
     << "ns, Inchide: " << v.Inchide << "}";
}

namespace {

using namespace std::chrono_literals;
using Moment = CeasFereastra::Moment;

const std::string kTinta = "2.0.15";
const Moment kDeschisa = Moment{} + 1h;

Stare StareCu(std::string tinta, std::string faza, std::string instalata = "2.0.14") {
  Stare s;
  s.Instalata = std::move(instalata);
  s.Tinta = std::move(tinta);
  s.Faza = std::move(faza);
  return s;
}

VedereActualizare Progres(const std::string& tinta) {
  return {.Titlu = "Tolvane Zaruvid se actualizează",
          .Text = "Instalez versiunea " + tinta +
                  ". Bara revine singură în aproximativ un minut; nu e nevoie să faci nimic.",
          .Animatie = true,
          .Ton = "",
          .RamaneInca = Durata::zero(),
          .Inchide = false};
}

// Calls Vedere every 500 ms, as the window refreshes, from `de` to `pana` inclusive; the moment
// of the first closing view.
std::optional<Moment> PrimaInchidere(CeasFereastra& c, const Stare& s, Moment de, Moment pana) {
  for (Moment t = de; t <= pana; t += 500ms) {
    if (c.Vedere(s, t).Inchide) return t;
  }
  return std::nullopt;
}

TEST(Vedere, FazeleFinaleAleTinteiUrmarite) {
  const std::string reincerc = "; reîncerc mai târziu. Vadedara merge ca înainte.";
  struct Caz {
    std::string faza;
    std::string instalata;
    VedereActualizare asteptata;
  };
  const std::vector<Caz> cazuri = {
      {faza::kReusit,
       "2.0.14",
       {"Tolvane Zaruvid s-a actualizat", "Rulează acum versiunea 2.0.15.", false, "reusit", 6s,
        false}},
      {faza::kBlocat,
       "2.0.14",
       {"Actualizarea s-a amânat", "Rămâne versiunea 2.0.14" + reincerc, false, "atentie", 10s,
        false}},
      {faza::kBlocat,
       "",
       {"Actualizarea s-a amânat", "Rămâne versiunea " + reincerc, false, "atentie", 10s, false}},
      {faza::kRefuzat,
       "2.0.14",
       {"Actualizarea s-a amânat", "Rămâne versiunea 2.0.14" + reincerc, false, "atentie", 10s,
        false}},
      {faza::kRevenit,
       "2.0.14",
       {"Actualizarea nu a reușit", "A rămas versiunea 2.0.14" + reincerc, false, "atentie", 10s,
        false}},
      {faza::kEsuat,
       "2.0.14",
       {"Actualizarea nu a reușit",
        "Dacă bara Tolvane Zaruvid nu apare în câteva minute, pornește-o din meniul Start.", false,
        "eroare", 20s, false}},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.faza + " instalata=" + c.instalata);
    EXPECT_EQ(VedereaActualizarii(StareCu(kTinta, c.faza, c.instalata), kTinta, 30s), c.asteptata);
  }
}

TEST(Vedere, ProgresPentruAltaTintaSauFazaNefinala) {
  const std::vector<Stare> stari = {
      Stare{},
      StareCu("2.0.16", faza::kReusit),
      StareCu("", faza::kEsuat),
      StareCu("2.0.15.", faza::kReusit),
      StareCu(kTinta, ""),
      StareCu(kTinta, faza::kDescarca),
      StareCu(kTinta, faza::kAsteaptaLiber),
      StareCu(kTinta, faza::kInstaleaza),
  };
  for (const Stare& s : stari) {
    SCOPED_TRACE("tinta=" + s.Tinta + " faza=" + s.Faza);
    EXPECT_EQ(VedereaActualizarii(s, kTinta, 30s), Progres(kTinta));
  }
  EXPECT_EQ(VedereaActualizarii(Stare{}, "3.1.0", 0s), Progres("3.1.0"));
}

TEST(Vedere, LimitaDeSaseMinute) {
  for (const Stare& s : {Stare{}, StareCu(kTinta, faza::kReusit)}) {
    SCOPED_TRACE("faza=" + s.Faza);
    const VedereActualizare inchisa{"", "", false, "", Durata::zero(), true};
    EXPECT_EQ(VedereaActualizarii(s, kTinta, 360s), inchisa);
    EXPECT_EQ(VedereaActualizarii(s, kTinta, 2h), inchisa);
    EXPECT_EQ(VedereaActualizarii(s, kTinta, 360s - 1ns), VedereaActualizarii(s, kTinta, 0s));
  }
}

TEST(VedereCeas, SeInchideLaSaseMinuteDeLaDeschidere) {
  CeasFereastra c(kTinta, kDeschisa);
  EXPECT_EQ(PrimaInchidere(c, StareCu(kTinta, faza::kInstaleaza), kDeschisa, kDeschisa + 1h),
            kDeschisa + 360s);
}

// A final result first shown at T closes at the first refresh at or after T plus its time.
TEST(VedereCeas, TimpiDeAfisare) {
  struct Caz {
    std::string faza;
    Durata afisare;
  };
  for (const Caz& c : std::vector<Caz>{{faza::kReusit, 6s},
                                       {faza::kBlocat, 10s},
                                       {faza::kRefuzat, 10s},
                                       {faza::kRevenit, 10s},
                                       {faza::kEsuat, 20s}}) {
    SCOPED_TRACE(c.faza);
    CeasFereastra ceas(kTinta, kDeschisa);
    const Moment primul = kDeschisa + 20s;
    ASSERT_EQ(PrimaInchidere(ceas, StareCu(kTinta, faza::kInstaleaza), kDeschisa, primul - 500ms),
              std::nullopt);
    EXPECT_EQ(PrimaInchidere(ceas, StareCu(kTinta, c.faza), primul, primul + 1min),
              primul + c.afisare);
  }
}

TEST(VedereCeas, GolurileDeSomn) {
  struct Caz {
    std::string nume;
    Durata gol;
    std::optional<int> inchideLaApelul;
  };
  const std::vector<Caz> cazuri = {
      {"exact 60 s se numără", 60s, 6},
      {"60 s și o nanosecundă nu se numără", 60s + 1ns, std::nullopt},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    CeasFereastra ceas(kTinta, kDeschisa);
    std::optional<int> inchis;
    for (int i = 0; i <= 10 && !inchis; ++i) {
      if (ceas.Vedere(Stare{}, kDeschisa + i * c.gol).Inchide) inchis = i;
    }
    EXPECT_EQ(inchis, c.inchideLaApelul);
  }
}

TEST(VedereCeas, SomnulInTimpulProgresuluiNuConsumaViata) {
  CeasFereastra c(kTinta, kDeschisa);
  const Stare s = StareCu(kTinta, faza::kInstaleaza);
  ASSERT_EQ(PrimaInchidere(c, s, kDeschisa, kDeschisa + 100s), std::nullopt);
  const Moment trezire = kDeschisa + 100s + 10min;
  EXPECT_EQ(PrimaInchidere(c, s, trezire, trezire + 1h), trezire + 260s);
}

TEST(VedereCeas, SomnulInTimpulRezultatuluiNuConsumaAfisarea) {
  CeasFereastra c(kTinta, kDeschisa);
  const Stare s = StareCu(kTinta, faza::kReusit);
  const Moment primul = kDeschisa + 10s;
  ASSERT_FALSE(c.Vedere(StareCu(kTinta, faza::kInstaleaza), kDeschisa).Inchide);
  ASSERT_EQ(PrimaInchidere(c, s, primul, primul + 3s), std::nullopt);
  const Moment trezire = primul + 3s + 5min;
  EXPECT_EQ(PrimaInchidere(c, s, trezire, trezire + 1min), trezire + 3s);
}

// The display time runs from the first final view, through a return to progress and a change
// of final phase.
TEST(VedereCeas, AfisareaSeNumaraDeLaPrimulRezultat) {
  CeasFereastra c(kTinta, kDeschisa);
  const Moment primul = kDeschisa + 10s;
  ASSERT_FALSE(c.Vedere(StareCu(kTinta, faza::kInstaleaza), kDeschisa).Inchide);
  ASSERT_FALSE(c.Vedere(StareCu(kTinta, faza::kReusit), primul).Inchide);
  for (Moment t = primul + 500ms; t <= primul + 10s; t += 500ms) {
    EXPECT_EQ(c.Vedere(StareCu("2.0.16", faza::kReusit), t), Progres(kTinta));
  }
  EXPECT_EQ(PrimaInchidere(c, StareCu(kTinta, faza::kEsuat), primul + 10500ms, primul + 1min),
            primul + 20s);
}

}  // namespace
}  // namespace actualizare
