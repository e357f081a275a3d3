// The memory of checked packages on real files: what must force a full check and what must not.
#include "actualizare/memorie_verificari.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platforma/fisiere.h"
#include "platforma/identitate_fisier.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"
#include "tests/suport/timp_fisier.h"

namespace actualizare {
namespace {

namespace fs = std::filesystem;

platforma::IdentitateFisier Identitate(const std::string& cale) {
  auto id = platforma::IdentitateaFisierului(cale);
  EXPECT_TRUE(id) << id.error().text();
  return id.value_or(platforma::IdentitateFisier{});
}

// One package file, its manifest entry and a memory that counts its full checks.
struct Banc {
  suport::DirectorTemporar dir;
  std::string cale = dir.sub("setup.exe");
  std::string continut = std::string(200000, 'a') + "2.0.15";
  Pachet p{"rudad-evorizo/2.0.15/setup.exe", suport::Sha256Hex(continut),
           static_cast<std::int64_t>(continut.size())};
  bool retine = true;
  int pachete = 0, semnaturi = 0;  // full checks
  std::function<void()> inTimpulCitirii;
  MemorieVerificari mem{[this](const std::string&) { return retine; },
                        [this](const std::string& c, const Pachet& q) {
                          ++pachete;
                          if (inTimpulCitirii) inTimpulCitirii();
                          return VerificaPachet(c, q);
                        }};

  Banc() {
    suport::ScrieFisierTest(cale, continut);
    // A change made within the file system clock's tick of the file's last change would leave
    // its change time as it was: the tests' changes come after that tick.
    const auto id = Identitate(cale);
    const std::string martor = dir.sub("martor");
    do suport::ScrieFisierTest(martor, "x");
    while (Identitate(martor).schimbatLa <= id.schimbatLa);
  }

  Poate<void> verifica() {
    if (auto r = mem.VerificaPachet(cale, p); !r) return r;
    return mem.VerificaSemnatura(cale, p, [this](const std::string&) -> Poate<void> {
      ++semnaturi;
      return {};
    });
  }
};

TEST(MemorieVerificari, CeCereOVerificareIntreaga) {
  struct Caz {
    const char* nume;
    std::function<void(Banc&)> schimba;
    bool intreaga;  // both checks run again in full
    bool trece;
  };
  const Caz cazuri[] = {
      {"nimic schimbat", [](Banc&) {}, false, true},
      // On Linux the change time, which only the kernel sets, gives the write away. On Windows a
      // writer may put the change time back too (SetFileInformationByHandle); there only
      // Administrators and the system may write the packages' folder. Wine takes the change time
      // from the Linux file and cannot set it back, so it shows the Linux half only.
      {"conținut schimbat, mărimea și scrierea puse înapoi",
       [](Banc& b) {
         const auto inainte = Identitate(b.cale);
         std::string alt = b.continut;
         alt[100] = 'b';
         suport::ScrieFisierTest(b.cale, alt);
         suport::PuneTimpulScrierii(b.cale, inainte.scrisLa);
         const auto dupa = Identitate(b.cale);
         ASSERT_EQ(dupa.octeti, inainte.octeti);
         ASSERT_EQ(dupa.scrisLa, inainte.scrisLa);
         ASSERT_EQ(dupa.idJos, inainte.idJos);
       },
       true, false},
      {"înlocuit prin redenumire, cu același conținut",
       [](Banc& b) {
         const std::string nou = b.dir.sub("nou");
         suport::ScrieFisierTest(nou, b.continut);
         ASSERT_TRUE(platforma::Redenumeste(nou, b.cale));
       },
       true, true},
      {"trunchiat",
       [](Banc& b) { fs::resize_file(platforma::CaleDin(b.cale), b.continut.size() - 1); }, true,
       false},
      {"atins",
       [](Banc& b) { suport::PuneTimpulScrierii(b.cale, Identitate(b.cale).scrisLa + 10000000); },
       true, true},
      {"altă intrare a manifestului",
       [](Banc& b) { b.p.SHA256 = suport::Sha256Hex("alt instalator"); }, true, false},
      {"aceeași mărime și amprentă, altă cale în manifest",
       [](Banc& b) { b.p.Cale = "rudad-evorizo/2.0.15/altul.exe"; }, false, true},
      {"dosarul îl pot scrie și alții", [](Banc& b) { b.retine = false; }, true, true},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Banc b;
    ASSERT_TRUE(b.verifica());
    ASSERT_EQ(b.pachete, 1);
    ASSERT_EQ(b.semnaturi, 1);
    c.schimba(b);
    b.pachete = b.semnaturi = 0;
    EXPECT_EQ(b.verifica().has_value(), c.trece);
    EXPECT_EQ(b.pachete, c.intreaga ? 1 : 0);
    EXPECT_EQ(b.semnaturi, c.intreaga && c.trece ? 1 : 0);
  }
}

TEST(MemorieVerificari, NimicSchimbatPesteMulteCicluri) {
  Banc b;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(b.verifica()) << i;
  EXPECT_EQ(b.pachete, 1);
  EXPECT_EQ(b.semnaturi, 1);
}

TEST(MemorieVerificari, EsecurileNuSeTin) {
  // A publisher check that fails: both checks run in full the next time, and a pass after it is
  // kept as usual.
  Banc b;
  int refuzuri = 1;
  const auto semnatura = [&](const std::string&) -> Poate<void> {
    ++b.semnaturi;
    if (refuzuri-- > 0) return platforma::Esec("nesemnat");
    return {};
  };
  ASSERT_TRUE(b.mem.VerificaPachet(b.cale, b.p));
  EXPECT_FALSE(b.mem.VerificaSemnatura(b.cale, b.p, semnatura));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(b.mem.VerificaPachet(b.cale, b.p));
    ASSERT_TRUE(b.mem.VerificaSemnatura(b.cale, b.p, semnatura));
  }
  EXPECT_EQ(b.pachete, 2);
  EXPECT_EQ(b.semnaturi, 2);

  // A size and SHA-256 check that fails is never kept, whatever the file does afterwards.
  Banc c;
  c.p.Octeti += 1;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(c.verifica());
  EXPECT_EQ(c.pachete, 3);
  EXPECT_EQ(c.semnaturi, 0);
}

TEST(MemorieVerificari, FisierulSchimbatInTimpulVerificariiNuSeTine) {
  Banc b;
  b.inTimpulCitirii = [&b] {
    b.inTimpulCitirii = nullptr;
    suport::PuneTimpulScrierii(b.cale, Identitate(b.cale).scrisLa + 10000000);
  };
  ASSERT_TRUE(b.verifica());
  ASSERT_TRUE(b.verifica());
  EXPECT_EQ(b.pachete, 2);
}

TEST(MemorieVerificari, FisierulStersSeUita) {
  Banc b;
  ASSERT_TRUE(b.verifica());
  ASSERT_EQ(b.mem.marime(), 1u);
  platforma::StergeFisier(b.cale);
  EXPECT_FALSE(b.verifica());
  EXPECT_EQ(b.mem.marime(), 0u);
}

}  // namespace
}  // namespace actualizare
