// The guard's re-verifications against a manifest copy signed at test time.
#include "cmd/vidovurodore/garda/reverificare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"

namespace vidovurodore {
namespace {

using platforma::Alatura;

// The guard's checks against a manifest copy signed with a key made for the test.
class ReverificareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dep.chei = [k = cheie.publica] { return std::vector<actualizare::CheiePublica>{k}; };
    dep.semnatura = [this](const std::string& cale) -> Poate<void> {
      semnate.push_back(cale);
      if (!refuzSemnatura.empty()) return platforma::Esec(refuzSemnatura);
      return {};
    };
    // Successive versions' installers share their file name; each has its own folder.
    suport::ScrieFisierTest(vechi, continutVechi);
    suport::ScrieFisierTest(nou, continutNou);
    ScrieManifest(SemneazaManifest());
  }

  std::string Slot(const std::string& versiune) const {
    return Alatura(Alatura(Alatura(date, "descarcari"), versiune), "setup.exe");
  }

  std::string SemneazaManifest() const {
    platforma::Json m = {{"schema", 1},
                         {"seq", 9},
                         {"emis_la", "2026-12-01T10:00:00Z"},
                         {"canale", {{"toti", "2.0.16"}}},
                         {"minim", "2.0.14"},
                         {"retrase", platforma::Json::array()}};
    const auto intrare = [](const std::string& v, const std::string& continut) {
      return platforma::Json{{"publicat_la", "2026-11-30T10:00:00Z"},
                             {"note", ""},
                             {"windows",
                              {{"cale", "rudad-evorizo/" + v + "/setup.exe"},
                               {"sha256", suport::Sha256Hex(continut)},
                               {"octeti", continut.size()}}},
                             {"mac",
                              {{"cale", "rudad-evorizo/" + v + "/agent.pkg"},
                               {"sha256", std::string(64, 'a')},
                               {"octeti", 1}}}};
    };
    m["versiuni"]["2.0.15"] = intrare("2.0.15", continutVechi);
    m["versiuni"]["2.0.16"] = intrare("2.0.16", continutNou);
    return m.dump(2);
  }

  void ScrieManifest(const std::string& octeti, const std::string& semnatura = "") const {
    suport::ScrieFisierTest(Alatura(date, "manifest.json"), octeti);
    suport::ScrieFisierTest(
        Alatura(date, "manifest.json.sig"),
        (semnatura.empty() ? suport::SemnaturaB64(cheie, octeti) : semnatura) + "\n");
  }

  Dependinte dep;
  suport::DirectorTemporar dir;
  const std::string date = dir.sub("vidovurodore");
  const suport::PerecheEd25519 cheie = suport::GenereazaPereche();
  const std::string continutVechi = "instalatorul 2.0.15";
  const std::string continutNou = "instalatorul 2.0.16, mai lung";
  const std::string vechi = Slot("2.0.15");
  const std::string nou = Slot("2.0.16");
  std::vector<std::string> semnate;
  std::string refuzSemnatura;
};

TEST_F(ReverificareTest, ManifestulDinFolder) {
  auto m = manifestulDinFolder(date, dep.chei());
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->Seq, 9u);
  EXPECT_EQ(m->Versiuni.size(), 2u);

  // Another key: the copy is refused.
  dep.chei = [] { return std::vector{suport::GenereazaPereche().publica}; };
  auto strain = manifestulDinFolder(date, dep.chei());
  ASSERT_FALSE(strain);
  EXPECT_EQ(strain.error().text(), "semnătura manifestului nu trece cu nicio cheie cunoscută");

  std::filesystem::remove(platforma::CaleDin(Alatura(date, "manifest.json.sig")));
  auto lipsa = manifestulDinFolder(date, dep.chei());
  ASSERT_FALSE(lipsa);
  EXPECT_EQ(lipsa.error().fel(), platforma::Fel::Negasit);
}

TEST_F(ReverificareTest, Reverifica) {
  struct Caz {
    const char* nume;
    std::string tinta, cale;
    std::string refuzSemnatura;
    std::string eroare;  // empty: accepted
    bool semnat;         // whether the signature test ran
  };
  const Caz cazuri[] = {
      {"pachetul țintei", "2.0.16", nou, "", "", true},
      {"semnătura refuzată", "2.0.16", nou, "semnatarul e altul", "semnatarul e altul", true},
      {"versiune lipsă", "2.0.17", nou, "", "versiunea 2.0.17 nu e in manifest", false},
      {"alt pachet", "2.0.16", vechi, "",
       "pachetul are " + std::to_string(continutVechi.size()) + " octeți, manifestul spune " +
           std::to_string(continutNou.size()),
       false},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    semnate.clear();
    refuzSemnatura = c.refuzSemnatura;
    auto r = reverifica(date, c.tinta, c.cale, dep);
    if (c.eroare.empty()) {
      EXPECT_TRUE(r) << r.error().text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.eroare);
    }
    EXPECT_EQ(semnate, c.semnat ? std::vector<std::string>{c.cale} : std::vector<std::string>{});
  }
}

TEST_F(ReverificareTest, ReverificaVechiulDupaFolderulVersiunii) {
  const std::string plat = Alatura(Alatura(date, "descarcari"), "setup.exe");
  suport::ScrieFisierTest(plat, continutVechi);
  const std::string strain = Alatura(Alatura(date, "descarcari"), "2.0.15/altceva.exe");
  suport::ScrieFisierTest(strain, continutVechi);
  struct Caz {
    const char* nume;
    std::string cale;
    std::string eroare;  // empty: accepted
  };
  const Caz cazuri[] = {
      {"slotul 2.0.15", vechi, ""},
      // A walk by file name alone would meet 2.0.15's entry first and refuse.
      {"slotul 2.0.16", nou, ""},
      {"fără folder de versiune: prima intrare cu acel nume", plat, ""},
      {"alt nume", strain, "altceva.exe nu e în manifest"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    semnate.clear();
    auto r = reverificaVechiul(date, c.cale, dep);
    if (c.eroare.empty()) {
      EXPECT_TRUE(r) << r.error().text();
      EXPECT_EQ(semnate, std::vector<std::string>{c.cale});
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.eroare);
      EXPECT_TRUE(semnate.empty());
    }
  }
  // The version folder names an entry whose package has another content: refused by the check.
  suport::ScrieFisierTest(nou, continutVechi);
  auto r = reverificaVechiul(date, nou, dep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text().rfind("pachetul are ", 0), 0u) << r.error().text();
}

TEST_F(ReverificareTest, CaiInAfaraDescarcarilorRefuzate) {
  suport::DirectorTemporar altul;
  const std::string strain = Alatura(altul.sub("descarcari"), "2.0.15/setup.exe");
  suport::ScrieFisierTest(strain, continutVechi);
  const std::string descarcari = Alatura(date, "descarcari");
  const std::string cai[] = {
      Alatura(date, "manifest.json"),
      descarcari + "/../manifest.json",
      descarcari + "/2.0.15/../../stare.json",
      descarcari + "/2.0.15/../../../vidovurodore/manifest.json",
      descarcari,
      descarcari + "/",
      date + "/descarcari-alt/2.0.15/setup.exe",
      strain,
      "descarcari/2.0.15/setup.exe",
      "",
  };
  for (const auto& cale : cai) {
    SCOPED_TRACE(cale);
    const std::string eroare = "pachetul nu e în directorul descarcari al datelor: " + cale;
    auto n = reverifica(date, "2.0.15", cale, dep);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().text(), eroare);
    auto v = reverificaVechiul(date, cale, dep);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text(), eroare);
  }
  EXPECT_TRUE(semnate.empty());
  // Inside, ".." that stays inside is fine.
  EXPECT_TRUE(reverificaVechiul(date, descarcari + "/2.0.16/../2.0.15/setup.exe", dep));
}

TEST_F(ReverificareTest, ManifestulStricatOpresteVerificarea) {
  ScrieManifest(SemneazaManifest(), suport::SemnaturaB64(cheie, "alt text"));
  auto n = reverifica(date, "2.0.16", nou, dep);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().text(), "semnătura manifestului nu trece cu nicio cheie cunoscută");
  auto v = reverificaVechiul(date, vechi, dep);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text(), "semnătura manifestului nu trece cu nicio cheie cunoscută");
  EXPECT_TRUE(semnate.empty());
}

}  // namespace
}  // namespace vidovurodore
