// Publisher check on real signatures made at test time, and the "verifica-pachet" word.
#include "cmd/vidovurodore/semnatura/semnatura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "cmd/vidovurodore/semnatura/semnatura_test.h"
#include "platforma/text.h"

namespace vidovurodore::test {
namespace {

using platforma::Citat;

std::string Refuz(const std::string& o, const std::string& cn) {
  return "semnatarul e O=" + Citat(o) + ", CN=" + Citat(cn) + ", nu " + kEditor;
}

std::string Majuscule(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
  return t;
}

TEST_F(SemnaturaTest, SemnatarulTrebuieSaFieEditorulExact) {
  const std::string alt = "Alt Editor SRL";
  const std::string diacritice = "Zăruvid Țară SRL";
  struct Caz {
    const char* nume;
    suport::Subiect subiect;
    std::optional<std::string> eroare;  // none: accepted
  };
  const Caz cazuri[] = {
      {"editorul", {kEditor, kEditor}, std::nullopt},
      {"CN greșit", {kEditor, alt}, Refuz(kEditor, alt)},
      {"O greșit", {alt, kEditor}, Refuz(alt, kEditor)},
      {"majuscule",
       {Majuscule(kEditor), Majuscule(kEditor)},
       Refuz(Majuscule(kEditor), Majuscule(kEditor))},
      {"spațiu la sfârșit", {kEditor + " ", kEditor + " "}, Refuz(kEditor + " ", kEditor + " ")},
      {"spațiu doar în O", {kEditor + " ", kEditor}, Refuz(kEditor + " ", kEditor)},
      {"fără O", {std::nullopt, kEditor}, Refuz("", kEditor)},
      {"diacritice", {diacritice, diacritice}, Refuz(diacritice, diacritice)},
  };
  int i = 0;
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const auto r = Verifica(PeSemnat("pachet" + std::to_string(i++) + ".exe", c.subiect));
    if (!c.eroare) {
      EXPECT_TRUE(r) << r.error().text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), *c.eroare);
    }
  }
}

TEST_F(SemnaturaTest, FaraIncredereNuSeCitesteSemnatarul) {
  const std::string semnat = PeSemnat("semnat.exe", Editor());
  const std::string modificat = dir.sub("modificat.exe");
  std::string octeti = suport::CitesteFisierTest(semnat);
  octeti[suport::kPozitieContinutPe] ^= 0x01;
  suport::ScrieFisierTest(modificat, octeti);
  // A signer that is not the publisher shows the trust failure alone: the signer is not read.
  const std::string strainModificat = dir.sub("strain-modificat.exe");
  octeti = suport::CitesteFisierTest(PeSemnat("strain.exe", {"Alt Editor SRL", "Alt Editor SRL"}));
  octeti[suport::kPozitieContinutPe] ^= 0x01;
  suport::ScrieFisierTest(strainModificat, octeti);

  struct Caz {
    const char* nume;
    std::string cale;
  };
  const Caz cazuri[] = {
      {"nesemnat", Pe("nesemnat.exe")},
      {"un octet schimbat după semnare", modificat},
      {"semnatar străin, modificat", strainModificat},
      {"lipsă", dir.sub("nu-exista.exe")},
      {"cale cu NUL", semnat + std::string(1, '\0') + "x"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const auto r = Verifica(c.cale);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with(kNeincredere)) << r.error().text();
    EXPECT_EQ(r.error().text().find("semnatarul e"), std::string::npos) << r.error().text();
    ASSERT_NE(r.error().interior(), nullptr);
  }
  EXPECT_TRUE(Verifica(semnat));
}

struct Iesire {
  int cod;
  std::string out, err;
};

Iesire Cuvant(const std::vector<std::string>& argumente, const VerificareSemnatura& verifica) {
  std::ostringstream out, err;
  const int cod = verificaPachetCuvant(argumente, out, err, verifica);
  return {cod, out.str(), err.str()};
}

TEST_F(SemnaturaTest, CuvantulVerificaPachet) {
  const auto verifica = [&](const std::string& cale) { return Verifica(cale); };
  const std::string semnat = PeSemnat("semnat.exe", Editor());
  const std::string strain = PeSemnat("strain.exe", {kEditor, "Alt Editor SRL"});
  const std::string utilizare = "utilizare: vidovurodore verifica-pachet <cale>\n";

  struct Caz {
    const char* nume;
    std::vector<std::string> argumente;
    Iesire asteptat;
  };
  const Caz cazuri[] = {
      {"fără cale", {}, {2, "", utilizare}},
      {"două căi", {semnat, semnat}, {2, "", utilizare}},
      {"acceptat", {semnat}, {0, "ACCEPTAT: semnătura sistemului e a " + kEditor + "\n", ""}},
      {"refuzat", {strain}, {1, "", "REFUZAT: " + Refuz(kEditor, "Alt Editor SRL") + "\n"}},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    int apeluri = 0;
    const auto r = Cuvant(c.argumente, [&](const std::string& cale) {
      ++apeluri;
      return verifica(cale);
    });
    EXPECT_EQ(r.cod, c.asteptat.cod);
    EXPECT_EQ(r.out, c.asteptat.out);
    EXPECT_EQ(r.err, c.asteptat.err);
    EXPECT_EQ(apeluri, c.asteptat.cod == 2 ? 0 : 1);
  }
}

TEST_F(SemnaturaTest, CuvantulFolosesteVerificareaSistemului) {
  std::ostringstream out, err;
  EXPECT_EQ(verificaPachetCuvant({Pe("nesemnat.exe")}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(err.str().starts_with(std::string("REFUZAT: ") + kNeincredere)) << err.str();
}

}  // namespace
}  // namespace vidovurodore::test
