// The built program's "o-data" against the fake update server and the fake agent on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;

class OData : public ::testing::Test, protected Scena {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
  }
};

TEST_F(OData, DeLaFolderGolLaAsteaptaLiberSiInstaleaza) {
  publica(1, pachet15);
  porneste();
  Stare s = oData();
  EXPECT_EQ(s.Instalata, "2.0.14");
  EXPECT_EQ(s.Tinta, "2.0.15");
  EXPECT_EQ(s.Faza, actualizare::faza::kAsteaptaLiber);
  EXPECT_EQ(s.Motiv, "aștept: o cerere e în curs");
  EXPECT_EQ(s.SeqMaxim, 1u);
  EXPECT_EQ(suport::CitesteFisierTest(descarcat("2.0.15")), suport::CitesteFisierTest(pachet15));
  EXPECT_EQ(suport::CitesteFisierTest(descarcat("2.0.14")), suport::CitesteFisierTest(pachet14));
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(dirDate, "manifest.json")),
            suport::CitesteFisierTest(platforma::Alatura(server, "manifest.json")));

  // Idle now: the guard is started from its copy in "garda".
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(program, R"({"ocupat": 0})"));
  s = oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kInstaleaza);
  EXPECT_TRUE(platforma::Exista(platforma::Alatura(dirDate, "garda/vidovurodore")));
  const std::string jurnal =
      suport::CitesteFisierTest(platforma::Alatura(dirDate, "vidovurodore.log"));
  EXPECT_TRUE(AsteaptaPanaCand(
      [&] {
        return suport::CitesteFisierTest(platforma::Alatura(dirDate, "vidovurodore.log"))
                   .find("[garda]") != std::string::npos;
      },
      10s))
      << jurnal;
}

TEST_F(OData, PacheteRefuzateSubUnSeqSiReluateSubUrmatorul) {
  struct Caz {
    const char* nume;
    std::function<std::string(Scena&)> pachet;  // the 2.0.15 package the server holds
    const char* motiv;                          // the start of the refusal
  };
  const Caz cazuri[] = {
      {"semnat de alt editor",
       [](Scena& t) { return Instalator(t.d, "2.0.15", &Semnare::Toata().altEditor); },
       "pachet refuzat: semnătura sistemului: semnatarul e O=\"Alt Editor SRL\", CN=\"Alt Editor "
       "SRL\", nu Tolvane Zaruvid SRL"},
      {"nesemnat", [](Scena& t) { return Instalator(t.d, "2.0.15", nullptr); },
       "pachet refuzat: semnătura sistemului: Windows nu are încredere în semnătură: "},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Scena t;
    t.publica(1, c.pachet(t));
    t.porneste();
    Stare s = t.oData();
    EXPECT_EQ(s.Faza, actualizare::faza::kRefuzat);
    EXPECT_TRUE(s.Motiv.starts_with(c.motiv)) << s.Motiv;
    EXPECT_EQ(s.RefuzatLaSeq, 1u);
    EXPECT_FALSE(platforma::Exista(t.descarcat("2.0.15")));

    // Under seq 1 the package is not asked for again, even with the manifest downloaded anew.
    std::size_t cereriInainte = t.srv->cereri().size();
    t.imbatraesteManifestul();
    s = t.oData();
    EXPECT_EQ(s.Faza, actualizare::faza::kRefuzat);
    const auto ceruteDe = [&](std::size_t de) {
      int n = 0;
      for (std::size_t i = de; i < t.srv->cereri().size(); ++i) {
        n += t.srv->cereri()[i].find("/2.0.15/windows") != std::string::npos;
      }
      return n;
    };
    EXPECT_EQ(ceruteDe(cereriInainte), 0);
    // The publisher signs it and publishes seq 2: taken again, checked, waiting for idleness.
    t.publica(2, Instalator(t.d, "2.0.15", &Semnare::Toata().editor));
    t.imbatraesteManifestul();
    cereriInainte = t.srv->cereri().size();
    s = t.oData();
    EXPECT_EQ(s.Faza, actualizare::faza::kAsteaptaLiber) << s.Motiv;
    EXPECT_EQ(s.SeqMaxim, 2u);
    EXPECT_GE(ceruteDe(cereriInainte), 1);
    EXPECT_TRUE(platforma::Exista(t.descarcat("2.0.15")));
  }
}

TEST_F(OData, AmprentaGresitaApoiSeqNou) {
  publica(1, pachet15);
  // The server then holds other bytes than the manifest describes.
  const std::string altul = Instalator(d, "2.0.15-alt", &Semnare::Toata().editor);
  std::filesystem::copy_file(altul, platforma::Alatura(server, "2.0.15/windows"),
                             std::filesystem::copy_options::overwrite_existing);
  porneste();
  Stare s = oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kRefuzat);
  EXPECT_TRUE(s.Motiv == "pachet refuzat: amprenta pachetului nu e cea din manifest" ||
              s.Motiv.starts_with("pachet refuzat: pachetul are "))
      << s.Motiv;
  const auto cereriInainte = srv->cereri().size();
  // Same seq, six hours on: the manifest is asked again, the package is not.
  imbatraesteManifestul();
  s = oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kRefuzat);
  for (std::size_t i = cereriInainte; i < srv->cereri().size(); ++i) {
    EXPECT_EQ(srv->cereri()[i].find("/2.0.15/windows"), std::string::npos);
  }
  // The publisher fixes the package under seq 2: fetched, checked, waiting for idleness.
  publica(2, pachet15);
  imbatraesteManifestul();
  s = oData();
  EXPECT_EQ(s.Faza, actualizare::faza::kAsteaptaLiber);
  EXPECT_EQ(s.SeqMaxim, 2u);
}

TEST_F(OData, ServerulSeComportaRau) {
  const std::string baza = "http://127.0.0.1:18765/descarca/rudad-evorizo";
  struct Caz {
    const char* nume;
    const char* control;
    const char* faza;
    std::string motiv;
  };
  const Caz cazuri[] = {
      {"manifest 404", R"({"/descarca/rudad-evorizo/manifest.json": {"stare": 404}})", "",
       "manifestul nu s-a putut descărca: " + baza + "/manifest.json: 404 Not Found"},
      {"pachet rupt", R"({"/descarca/rudad-evorizo/2.0.15/windows": {"inchide_dupa_octeti": 100}})",
       actualizare::faza::kDescarca, "descărcarea a eșuat: "},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    Scena t;
    t.publica(1, t.pachet15);
    t.porneste();
    ASSERT_TRUE(t.srv->control(c.control));
    const Stare s = t.oData();
    EXPECT_EQ(s.Faza, c.faza);
    EXPECT_TRUE(s.Motiv.starts_with(c.motiv)) << s.Motiv;
    // Nothing of 2.0.15 passed its checks; the bytes of a body cut short stay, with the entry
    // they were fetched for, for the next cycle to continue.
    EXPECT_FALSE(platforma::Exista(t.descarcat("2.0.15")));
    const bool rupt = std::string(c.nume) == "pachet rupt";
    EXPECT_EQ(platforma::Exista(t.descarcat("2.0.15") + ".partial"), rupt);
    EXPECT_EQ(platforma::Exista(t.descarcat("2.0.15") + ".partial.intrare"), rupt);
  }
}

TEST_F(OData, AgentulTacut) {
  publica(1, pachet15);
  auto s = ServerActualizari::Porneste(server);
  ASSERT_TRUE(s);
  const Stare st = oData();
  EXPECT_EQ(st.Faza, "");
  EXPECT_EQ(st.Motiv, "versiunea instalată nu se poate compara cu manifestul: ");
}

}  // namespace
}  // namespace e2e
