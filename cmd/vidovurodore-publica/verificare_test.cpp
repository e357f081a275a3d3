// "verifica" on a folder with each kind of fault: every problem is named on its own line, in the
// client's words, and a folder without faults gets the one line that says so.
#include <filesystem>
#include <functional>

#include "cmd/vidovurodore-publica/chei.h"
#include "cmd/vidovurodore-publica/manifest_text.h"
#include "cmd/vidovurodore-publica/publica_test.h"
#include "platforma/base64.h"

namespace vidovurodore::publica::test {
namespace {

using actualizare::Manifest;
using platforma::Alatura;

std::vector<std::string> Linii(const std::string& text) {
  std::vector<std::string> r;
  std::size_t inceput = 0;
  for (std::size_t p; (p = text.find('\n', inceput)) != std::string::npos; inceput = p + 1) {
    r.push_back(text.substr(inceput, p - inceput));
  }
  return r;
}

class Verificare : public PublicaTest {
 protected:
  // 2.0.14 and 2.0.15 published, 2.0.15 on "toti", signed with the first key.
  void Publicat() {
    Reuseste({"adauga", dosar, "2.0.14", w14, mac, "--canal", "toti"});
    Reuseste({"adauga", dosar, "2.0.15", w15, mac, "--canal", "toti"});
    Reuseste({"semneaza", dosar, cheie1});
  }
  std::string manifest() const { return Alatura(dosar, "manifest.json"); }
  std::string semnatura() const { return Alatura(dosar, "manifest.json.sig"); }
  // `octeti` as the manifest, signed with key `fisier`.
  void PublicaBrut(const std::string& octeti, const std::string& fisier) {
    suport::ScrieFisierTest(manifest(), octeti);
    auto k = CitesteCheia(fisier);
    ASSERT_TRUE(k);
    auto s = k->semneaza(octeti);
    ASSERT_TRUE(s);
    suport::ScrieFisierTest(semnatura(), platforma::CodeazaBase64(std::string_view(
                                             reinterpret_cast<const char*>(s->data()), 64)));
  }
  // The published manifest changed by `schimba`, signed again with the first key.
  void Schimba(const std::function<void(Manifest&)>& schimba) {
    Manifest m = Manifestul();
    schimba(m);
    PublicaBrut(TextManifest(m), cheie1);
  }

  std::string cheie1 = d.sub("cheie1.pem");
  std::string cheie2 = d.sub("cheie2.pem");
  std::string pub1 = Chei(cheie1);
  std::string pub2 = Chei(cheie2);
  std::string w14 = Pachet("setup-2.0.14.exe", "2.0.14", Editor());
  std::string w15 = Pachet("setup-2.0.15.exe", "2.0.15", Editor());
  std::string nesemnat = Pachet("setup-2.0.16.exe", "2.0.16", nullptr);
  std::string mac = [this] {
    suport::ScrieFisierTest(pachete.sub("agent.pkg"), "pachetul mac");
    return pachete.sub("agent.pkg");
  }();
};

TEST_F(Verificare, FiecareGresealaPeRandulEi) {
  const struct {
    const char* nume;
    std::function<void()> strica;
    std::vector<std::string> probleme;  // each line starts with its text, in this order
  } cazuri[] = {
      {"nicio greșeală", [] {}, {"manifest valid: seq 2, 2 versiuni"}},
      {"fără manifest",
       [&] { platforma::StergeFisier(manifest()); },
       {"manifestul nu se poate citi: "}},
      {"fără semnătură",
       [&] { platforma::StergeFisier(semnatura()); },
       {"semnătura manifestului nu se poate citi: "}},
      {"semnătura altei chei",
       [&] { PublicaBrut(suport::CitesteFisierTest(manifest()), cheie2); },
       {"semnătura manifestului nu trece cu nicio cheie cunoscută"}},
      {"semnătura nu e Ed25519",
       [&] { suport::ScrieFisierTest(semnatura(), "abc=\n"); },
       {"semnătura manifestului nu are forma Ed25519"}},
      {"un octet schimbat după semnare",
       [&] { suport::ScrieFisierTest(manifest(), suport::CitesteFisierTest(manifest()) + " "); },
       {"semnătura manifestului nu trece cu nicio cheie cunoscută"}},
      {"manifest peste 1 MiB",
       [&] {
         PublicaBrut(suport::CitesteFisierTest(manifest()) + std::string(1 << 20, ' '), cheie1);
       },
       {manifest() + ": raspuns prea mare"}},
      {"semnătură peste 4 KiB",
       [&] {
         suport::ScrieFisierTest(semnatura(),
                                 suport::CitesteFisierTest(semnatura()) + std::string(4096, '\n'));
       },
       {semnatura() + ": raspuns prea mare"}},
      {"manifest semnat care nu se citește",
       [&] { PublicaBrut("{\"seq\": -1}", cheie1); },
       {"manifestul semnat nu se poate citi: "}},
      {"regulile manifestului",
       [&] {
         Schimba([](Manifest& m) {
           m.Schema = 2;
           m.Seq = 0;
           m.Versiuni.at("2.0.14").Windows.SHA256[0] = 'A';
           m.Versiuni["2.0"] = m.Versiuni.at("2.0.14");
           m.Canale["beta"] = "2.0.15";
         });
       },
       {"manifest invalid: schema trebuie să fie 1", "manifest invalid: seq trebuie să fie pozitiv",
        "manifest invalid: versiune invalidă: 2.0",
        "manifest invalid: 2.0.14/windows: sha256 invalid",
        "manifest invalid: canal necunoscut: beta"}},
      {"pachetul windows schimbat",
       [&] { suport::ScrieFisierTest(Alatura(dosar, "2.0.15/windows"), "altceva"); },
       {"2.0.15/windows: pachet refuzat: pachetul are 7 octeți, manifestul spune "}},
      {"pachetul windows cu alți octeți de aceeași mărime",
       [&] {
         std::string p = suport::CitesteFisierTest(Alatura(dosar, "2.0.14/windows"));
         p[p.size() / 2] ^= 0x01;
         suport::ScrieFisierTest(Alatura(dosar, "2.0.14/windows"), p);
       },
       {"2.0.14/windows: pachet refuzat: amprenta pachetului nu e cea din manifest"}},
      {"pachetul mac lipsește",
       [&] { platforma::StergeFisier(Alatura(dosar, "2.0.15/mac")); },
       {"2.0.15/mac: pachet refuzat: "}},
      {"pachetul windows nesemnat",
       [&] {
         Reuseste(
             {"adauga", dosar, "2.0.16", nesemnat, mac, "--fara-semnatura", "--canal", "proba"});
         Reuseste({"semneaza", dosar, cheie1});
       },
       {"2.0.16/windows: pachet refuzat: semnătura sistemului: Windows nu are încredere în "
        "semnătură: "}},
      {"mai multe deodată",
       [&] {
         PublicaBrut(suport::CitesteFisierTest(manifest()), cheie2);
         platforma::StergeFisier(Alatura(dosar, "2.0.14/mac"));
       },
       {"semnătura manifestului nu trece cu nicio cheie cunoscută",
        "2.0.14/mac: pachet refuzat: "}},
  };
  // Published once; each case starts from a copy.
  Publicat();
  const std::string publicat = pachete.sub("publicat");
  std::filesystem::copy(platforma::CaleDin(dosar), platforma::CaleDin(publicat),
                        std::filesystem::copy_options::recursive);
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    std::error_code ec;
    std::filesystem::remove_all(platforma::CaleDin(dosar), ec);
    std::filesystem::copy(platforma::CaleDin(publicat), platforma::CaleDin(dosar),
                          std::filesystem::copy_options::recursive);
    c.strica();
    const Iesire r = Ruleaza({"verifica", dosar, pub1});
    EXPECT_EQ(r.cod, c.probleme.size() == 1 && c.probleme[0].starts_with("manifest valid") ? 0 : 1);
    EXPECT_EQ(r.err, "");
    const auto linii = Linii(r.out);
    ASSERT_EQ(linii.size(), c.probleme.size()) << r.out;
    for (std::size_t i = 0; i < linii.size(); ++i) {
      EXPECT_TRUE(linii[i].starts_with(c.probleme[i])) << linii[i] << "\nnot " << c.probleme[i];
    }
  }
}

// A release signed with the second key passes once the client knows both, as after a rotation.
TEST_F(Verificare, CheiaADouaDupaRotire) {
  Publicat();
  Reuseste({"semneaza", dosar, cheie2});
  EXPECT_EQ(Ruleaza({"verifica", dosar, pub1}).cod, 1);
  const Iesire r = Ruleaza({"verifica", dosar, pub1, pub2});
  EXPECT_EQ(r.cod, 0) << r.out;
  EXPECT_EQ(r.out, "manifest valid: seq 2, 2 versiuni\n");
}

}  // namespace
}  // namespace vidovurodore::publica::test
