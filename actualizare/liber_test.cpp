// The idleness rule and the package check on real files.
#include "actualizare/liber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "platforma/cripto.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;

TEST(Liber, Tabel) {
  const auto acum = platforma::Timp::DinUnix(1781000000, 0, 7200);
  struct Caz {
    const char* nume;
    bool ruleaza;
    std::int64_t ocupat;
    bool fereastra;
    std::optional<platforma::Durata> ultimaCerere;  // before acum; none: unset
    platforma::Durata asteapta;
    bool liber;
    const char* motiv;
  };
  const Caz cazuri[] = {
      {"nu ruleaza, desi ocupat", false, 3, true, 1s, 0s, true, "agentul nu rulează"},
      {"o cerere dupa 48h", true, 1, false, 1h, 48h, false, "o cerere e în curs"},
      {"fereastra dupa 48h", true, 0, true, 1h, 50h, false,
       "o fereastră de PIN sau de aprobare e deschisă"},
      {"exact 48h", true, 0, false, 1min, 48h, true,
       "48 de ore fără pauză: pleacă acum, nimic nu e în curs"},
      {"9m59s la 47h", true, 0, false, 9min + 59s, 47h, false, "o cerere în ultimele 10 minute"},
      {"exact 10 minute", true, 0, false, 10min, 47h, true, "liniște de 10 minute"},
      {"nicio cerere raportata", true, 0, false, std::nullopt, 0s, true, "liniște de 10 minute"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    StareAgent s{c.ruleaza, c.ocupat, {}, c.fereastra};
    if (c.ultimaCerere) s.UltimaCerereLa = acum.plus(-*c.ultimaCerere);
    const auto [liber, motiv] = Liber(s, acum, acum.plus(-c.asteapta));
    EXPECT_EQ(liber, c.liber);
    EXPECT_EQ(motiv, c.motiv);
  }
}

// An agent that reports its last request at the end of the representable time is busy, not
// idle: a request "in the future" is never ten minutes old.
TEST(Liber, UltimaCerereLaCapatulTimpului) {
  const auto acum = platforma::Timp::DinUnix(1781000000, 0, 7200);
  StareAgent s{true, 0, platforma::Timp::DinUnix(std::numeric_limits<std::int64_t>::max()), false};
  EXPECT_EQ(Liber(s, acum, acum.plus(-1h)),
            std::make_pair(false, std::string("o cerere în ultimele 10 minute")));
  EXPECT_EQ(Liber(s, acum, acum.plus(-48h)).first, true);
}

TEST(VerificaPachet, Tabel) {
  suport::DirectorTemporar d;
  // Larger than one read block, so the digest spans several.
  std::string mare(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < mare.size(); ++i) mare[i] = char(i * 131 % 251);
  suport::ScrieFisierTest(d.sub("mare.exe"), mare);
  std::string unOctetSchimbat = mare;
  unOctetSchimbat[2 * 1024 * 1024] ^= 1;
  suport::ScrieFisierTest(d.sub("schimbat.exe"), unOctetSchimbat);
  suport::ScrieFisierTest(d.sub("gol.exe"), "");
  const Pachet bun{"rudad-evorizo/2.0.15/mare.exe", suport::Sha256Hex(mare),
                   std::int64_t(mare.size())};
  struct Caz {
    const char* fisier;
    Pachet p;
    const char* eroare;  // nullptr: accepted
  };
  const Caz cazuri[] = {
      {"mare.exe", bun, nullptr},
      {"schimbat.exe", bun, "amprenta pachetului nu e cea din manifest"},
      {"gol.exe", {"", suport::Sha256Hex("x"), 1}, "pachetul are 0 octeți, manifestul spune 1"},
      {"mare.exe",
       {"", bun.SHA256, bun.Octeti + 1},
       "pachetul are 3145745 octeți, manifestul spune 3145746"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.fisier);
    auto r = VerificaPachet(d.sub(c.fisier), c.p);
    if (c.eroare == nullptr) {
      EXPECT_TRUE(r) << r.error().text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.eroare);
    }
  }
  Pachet majuscule = bun;
  for (auto& ch : majuscule.SHA256) ch = char(std::toupper(ch));
  EXPECT_FALSE(VerificaPachet(d.sub("mare.exe"), majuscule));
  auto lipsa = VerificaPachet(d.sub("lipsa.exe"), bun);
  ASSERT_FALSE(lipsa);
  EXPECT_TRUE(lipsa.error().este(platforma::Fel::Negasit)) << lipsa.error().text();
}

}  // namespace
}  // namespace actualizare
