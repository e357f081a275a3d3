// Manifest verification, reading, validation, sequence check and version comparison.
#include "actualizare/manifest.h"

#include <gtest/gtest.h>

#include "platforma/json.h"
#include "tests/suport/semnare.h"

namespace actualizare {
namespace {

using platforma::Json;

Json Pachetul(const std::string& v, const std::string& fisier) {
  return {{"cale", "rudad-evorizo/" + v + "/" + fisier},
          {"sha256", std::string(64, 'a')},
          {"octeti", 1024}};
}

// A valid manifest: "toti" 2.0.15, "proba" 2.0.16, versions 2.0.14 to 2.0.16.
Json ManifestValid() {
  Json m = {{"schema", 1},
            {"seq", 7},
            {"emis_la", "2026-12-01T10:00:00+02:00"},
            {"canale", {{"toti", "2.0.15"}, {"proba", "2.0.16"}}},
            {"minim", "2.0.14"},
            {"retrase", Json::array()}};
  for (const std::string v : {"2.0.14", "2.0.15", "2.0.16"}) {
    m["versiuni"][v] = {{"publicat_la", "2026-11-30T10:00:00Z"},
                        {"note", "Corecturi."},
                        {"windows", Pachetul(v, "setup.exe")},
                        {"mac", Pachetul(v, "agent.pkg")}};
  }
  return m;
}

class ManifestSemnat : public ::testing::Test {
 protected:
  suport::PerecheEd25519 k1 = suport::GenereazaPereche();
  suport::PerecheEd25519 k2 = suport::GenereazaPereche();
  std::vector<CheiePublica> chei = {k1.publica, k2.publica};

  Poate<Manifest> Verifica(const std::string& octeti) {
    return VerificaManifest(octeti, suport::SemnaturaB64(k1, octeti), chei);
  }
};

TEST_F(ManifestSemnat, Semnatura) {
  const std::string doc = ManifestValid().dump(2);
  const std::string sig1 = suport::SemnaturaB64(k1, doc);
  const std::string sig2 = suport::SemnaturaB64(k2, doc);
  const auto altaCheie = suport::GenereazaPereche();
  const auto semnatura = suport::Semneaza(k1, doc);
  std::string sig63 = suport::Base64(std::span(semnatura).first(63));
  std::string sig65 = suport::Base64(std::vector<std::uint8_t>(65, 1));
  std::string schimbat = doc;
  schimbat.back() = ' ';
  const std::string forma = "semnătura manifestului nu are forma Ed25519";
  const std::string nicio = "semnătura manifestului nu trece cu nicio cheie cunoscută";
  struct Caz {
    const char* nume;
    std::string octeti, semnatura;
    std::vector<CheiePublica> chei;
    std::string eroare;  // empty: accepted
  };
  const Caz cazuri[] = {
      {"prima cheie", doc, sig1, chei, ""},
      {"a doua cheie", doc, sig2, chei, ""},
      {"rand nou si spatii", doc, "  " + sig1 + "\r\n", chei, ""},
      {"rupt pe randuri", doc, sig1.substr(0, 40) + "\r\n" + sig1.substr(40), chei, ""},
      {"63 de octeti", doc, sig63, chei, forma},
      {"65 de octeti", doc, sig65, chei, forma},
      {"nu e base64", doc, "*" + sig1.substr(1), chei, forma},
      {"fara chei", doc, sig1, {}, nicio},
      {"alta cheie", doc, sig1, {altaCheie.publica}, nicio},
      {"un octet schimbat", schimbat, sig1, chei, nicio},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    auto m = VerificaManifest(c.octeti, c.semnatura, c.chei);
    if (c.eroare.empty()) {
      ASSERT_TRUE(m) << m.error().text();
      EXPECT_EQ(m->Seq, 7u);
      EXPECT_EQ(m->Versiuni.at("2.0.16").Mac.Cale, "rudad-evorizo/2.0.16/agent.pkg");
    } else {
      ASSERT_FALSE(m);
      EXPECT_EQ(m.error().text(), c.eroare);
    }
  }
}

TEST_F(ManifestSemnat, DocumentNecititRefuzatCaAtare) {
  const std::string cazuri[] = {
      R"({"schema": 1, "seq": -1})",
      R"({"seq": 1.5})",
      R"({"seq": 18446744073709551616})",
      R"({"schema": "1"})",
      R"({"schema": 9223372036854775808})",
      R"({"canale": {"toti": 5}})",
      R"({"canale": []})",
      R"({"retrase": "2.0.1"})",
      R"({"retrase": [1]})",
      R"({"versiuni": {"2.0.1": []}})",
      R"({"versiuni": {"2.0.1": {"windows": {"octeti": "10"}}}})",
      R"({"versiuni": {"2.0.1": {"mac": {"octeti": 1e3}}}})",
      R"({"emis_la": true})",
      R"([])",
      R"({"schema": 1,)",
      "",
      "\xff\xfe{}",
  };
  for (const auto& doc : cazuri) {
    SCOPED_TRACE(doc);
    auto m = Verifica(doc);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().text().starts_with("manifestul semnat nu se poate citi: "))
        << m.error().text();
    ASSERT_NE(m.error().interior(), nullptr);
    EXPECT_EQ(m.error().text(),
              "manifestul semnat nu se poate citi: " + m.error().interior()->text());
  }
}

TEST_F(ManifestSemnat, NecunoscuteIgnorateNullLasaGol) {
  Json doc = ManifestValid();
  doc["altceva"] = {{"x", 1}};
  doc["versiuni"]["2.0.15"]["windows"]["semnat_de"] = "cineva";
  doc["retrase"] = {"2.0.9"};  // withdrawn and never published: fine
  ASSERT_TRUE(Verifica(doc.dump()));
  doc["minim"] = nullptr;
  auto m = Verifica(doc.dump());
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().text(), "manifest invalid: minim invalid");
}

TEST_F(ManifestSemnat, ProblemeleDeValidare) {
  struct Caz {
    const char* nume;
    void (*schimba)(Json&);
    const char* probleme;
  };
  const Caz cazuri[] = {
      {"schema si seq", [](Json& m) { m["schema"] = 2, m["seq"] = 0; },
       "schema trebuie să fie 1; seq trebuie să fie pozitiv"},
      {"emis_la fara T", [](Json& m) { m["emis_la"] = "2026-12-01 10:00:00Z"; },
       "emis_la nu e o dată ISO"},
      {"emis_la fara zona", [](Json& m) { m["emis_la"] = "2026-12-01T10:00:00"; },
       "emis_la nu e o dată ISO"},
      {"emis_la gol", [](Json& m) { m.erase("emis_la"); }, "emis_la nu e o dată ISO"},
      {"minim", [](Json& m) { m["minim"] = "2.0"; }, "minim invalid"},
      {"fara mac", [](Json& m) { m["versiuni"]["2.0.16"].erase("mac"); },
       "2.0.16/mac: cale invalidă; 2.0.16/mac: sha256 invalid; 2.0.16/mac: octeți invalizi"},
      {"cale cu ..",
       [](Json& m) {
         m["versiuni"]["2.0.16"]["windows"]["cale"] = "rudad-evorizo/2.0.16/../x.exe";
       },
       "2.0.16/windows: cale invalidă"},
      {"cale altei versiuni",
       [](Json& m) { m["versiuni"]["2.0.16"]["windows"]["cale"] = "rudad-evorizo/2.0.15/x.exe"; },
       "2.0.16/windows: cale invalidă"},
      {"sha256 cu majuscule",
       [](Json& m) { m["versiuni"]["2.0.14"]["mac"]["sha256"] = std::string(64, 'A'); },
       "2.0.14/mac: sha256 invalid"},
      {"sha256 de 63",
       [](Json& m) { m["versiuni"]["2.0.14"]["mac"]["sha256"] = std::string(63, 'a'); },
       "2.0.14/mac: sha256 invalid"},
      {"octeti negativi", [](Json& m) { m["versiuni"]["2.0.14"]["windows"]["octeti"] = -5; },
       "2.0.14/windows: octeți invalizi"},
      {"cheie de versiune invalida", [](Json& m) { m["versiuni"]["2.0"] = Json::object(); },
       "versiune invalidă: 2.0"},
      {"canal beta", [](Json& m) { m["canale"]["beta"] = "2.0.15"; }, "canal necunoscut: beta"},
      {"proba nepublicata", [](Json& m) { m["canale"]["proba"] = "2.0.17"; },
       "canalul proba arată spre o versiune nepublicată: 2.0.17"},
      {"toti gol", [](Json& m) { m["canale"]["toti"] = ""; },
       "canalul toti lipsește; canalul toti arată spre o versiune nepublicată: "},
      {"toti lipseste", [](Json& m) { m["canale"].erase("toti"); }, "canalul toti lipsește"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Json doc = ManifestValid();
    c.schimba(doc);
    auto m = Verifica(doc.dump());
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().text(), std::string("manifest invalid: ") + c.probleme);
  }
}

TEST_F(ManifestSemnat, CaleInSubfolderEValida) {
  Json doc = ManifestValid();
  doc["versiuni"]["2.0.16"]["windows"]["cale"] = "rudad-evorizo/2.0.16/sub/x.exe";
  EXPECT_TRUE(Verifica(doc.dump()));
}

TEST(VerificaSecventa, EgalTreceMaiMicNu) {
  Manifest m;
  m.Seq = 7;
  EXPECT_TRUE(VerificaSecventa(m, 7));
  EXPECT_TRUE(VerificaSecventa(m, 0));
  auto r = VerificaSecventa(m, 8);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "manifest vechi: seq 7, am văzut deja 8");
  m.Seq = 18446744073709551615ULL;
  EXPECT_TRUE(VerificaSecventa(m, 18446744073709551614ULL));
}

TEST(ComparaVersiuni, Tabel) {
  struct Caz {
    const char *a, *b;
    int rezultat;
  };
  const Caz cazuri[] = {
      {"2.0.9", "2.0.15", -1},
      {"2.0.15", "2.0.9", 1},
      {"2.0.15", "2.0.15", 0},
      {"2.00.015", "2.0.15", 0},
      {"3.0.0", "2.99.99", 1},
      {"1.0.99999999999999999999", "1.0.9223372036854775807", 0},
      {"1.0.99999999999999999999", "1.0.9223372036854775806", 1},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(std::string(c.a) + " ? " + c.b);
    auto r = ComparaVersiuni(c.a, c.b);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.rezultat);
  }
  auto r = ComparaVersiuni("2.0", "2.0.15");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "versiune invalidă: \"2.0\" / \"2.0.15\"");
  EXPECT_EQ(ComparaVersiuni("2.0.15", "2.0.15\n").error().text(),
            "versiune invalidă: \"2.0.15\" / \"2.0.15\\n\"");
}

TEST(Chei, DoarCeleDe32DeOctetiInOrdine) {
  const auto a = suport::GenereazaPereche();
  const auto b = suport::GenereazaPereche();
  const auto chei =
      CheiDinText({suport::CheieB64(a), "nu-i base64",
                   suport::Base64(std::vector<std::uint8_t>(31, 7)), suport::CheieB64(b)});
  ASSERT_EQ(chei.size(), 2u);
  EXPECT_EQ(chei[0], a.publica);
  EXPECT_EQ(chei[1], b.publica);
  EXPECT_EQ(CheiPublice().size(), 2u);
}

TEST(Canale, Cunoscute) {
  EXPECT_TRUE(canalCunoscut("toti"));
  EXPECT_TRUE(canalCunoscut("proba"));
  EXPECT_TRUE(canalCunoscut("vastorel"));
  EXPECT_FALSE(canalCunoscut("Toti"));
  EXPECT_FALSE(canalCunoscut(""));
}

}  // namespace
}  // namespace actualizare
