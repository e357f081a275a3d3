// Every verb of the tool, its main path and its refusals, in a table for each verb. Each case
// starts from a folder that the tool itself published, and a refusal must leave every file as it
// was.
#include <filesystem>
#include <functional>
#include <map>
#include <span>

#include "cmd/vidovurodore-publica/manifest_text.h"
#include "cmd/vidovurodore-publica/publica_test.h"
#include "platforma/cripto.h"
#include "tests/suport/semnare.h"

namespace vidovurodore::publica::test {
namespace {

namespace fs = std::filesystem;
using actualizare::Manifest;
using platforma::Alatura;

// Every file under `folder`, by path, with its bytes.
std::map<std::string, std::string> Fisierele(const std::string& folder) {
  std::map<std::string, std::string> r;
  for (const auto& f : fs::recursive_directory_iterator(platforma::CaleDin(folder))) {
    if (f.is_regular_file()) {
      const std::string cale = platforma::TextCale(f.path());
      r[cale] = suport::CitesteFisierTest(cale);
    }
  }
  return r;
}

struct Caz {
  const char* nume;
  std::vector<std::string> cuvinte;  // "{...}" names are replaced by the fixture's paths
  int cod;
  const char* out;                               // all of standard output; nullptr: not looked at
  std::string err;                               // what standard error must contain
  std::function<void(const Iesire&)> apoi = {};  // checks after a success
  std::function<void()> pregateste = {};         // after the published folder is made
  bool gol = false;                              // start from no folder instead
};

class Verbe : public PublicaTest {
 protected:
  // 2.0.13 and then 2.0.14 on "toti", 2.0.13 withdrawn, signed: seq 3.
  void Publicat() {
    Reuseste({"adauga", dosar, "2.0.13", w13, mac13, "--canal", "toti"});
    Reuseste(
        {"adauga", dosar, "2.0.14", w14, mac14, "--canal", "toti", "--nota", "Versiunea 2.0.14."});
    Reuseste({"retrage", dosar, "2.0.13"});
    Reuseste({"semneaza", dosar, cheie});
  }
  std::string Inlocuieste(std::string t) const {
    for (const auto& [nume, valoare] : inlocuiri) {
      for (std::size_t p; (p = t.find(nume)) != std::string::npos;) {
        t.replace(p, nume.size(), valoare);
      }
    }
    return t;
  }
  std::string Fisier(const std::string& cale, const std::string& continut) {
    suport::ScrieFisierTest(cale, continut);
    return cale;
  }

  std::string cheie = d.sub("cheie.pem");
  std::string pub = Chei(cheie);
  std::string w13 = Pachet("setup-2.0.13.exe", "2.0.13", Editor());
  std::string w14 = Pachet("setup-2.0.14.exe", "2.0.14", Editor());
  std::string w15 = Pachet("setup-2.0.15.exe", "2.0.15", Editor());
  std::string nesemnat = Pachet("nesemnat.exe", "2.0.16", nullptr);
  std::string alt = Pachet("alt.exe", "2.0.16 alt", AltEditor());
  std::string puncte = Pachet("setup..exe", "2.0.15 puncte", Editor());
  std::string mac13 = Fisier(pachete.sub("agent-2.0.13.pkg"), "mac 2.0.13");
  std::string mac14 = Fisier(pachete.sub("agent-2.0.14.pkg"), "mac 2.0.14");
  std::string mac15 = Fisier(pachete.sub("agent-2.0.15.pkg"), "mac 2.0.15");
  std::string stricata = Fisier(pachete.sub("stricata.pem"),
                                "-----BEGIN PRIVATE KEY-----\nxyz\n-----END PRIVATE KEY-----\n");
  std::map<std::string, std::string> inlocuiri = {{"{d}", dosar},
                                                  {"{cheie}", cheie},
                                                  {"{pub}", pub},
                                                  {"{w13}", w13},
                                                  {"{w14}", w14},
                                                  {"{w15}", w15},
                                                  {"{nesemnat}", nesemnat},
                                                  {"{alt}", alt},
                                                  {"{puncte}", puncte},
                                                  {"{mac14}", mac14},
                                                  {"{mac15}", mac15},
                                                  {"{stricata}", stricata},
                                                  {"{lipsa}", pachete.sub("lipsa")},
                                                  {"{noua}", d.sub("noua.pem")},
                                                  {"{mare}", std::string(1 << 20, 'n')},
                                                  {"{editor}", setari::editor}};

  static constexpr const char* seq4 = "manifest scris: seq 4, 3 versiuni; urmează semneaza\n";
  static constexpr const char* seq4Doua = "manifest scris: seq 4, 2 versiuni; urmează semneaza\n";
  static constexpr const char* neschimbat = "nicio schimbare: manifestul rămâne la seq 3\n";
  const std::string refuzat = "clienții ar refuza manifestul: manifest invalid: ";
  const std::string editorul = "pachetul windows ar fi refuzat de clienți: semnătura sistemului: ";
  const std::string neincredere = editorul + "Windows nu are încredere în semnătură: ";
  const std::string atentie = "atenție: pachetul windows nu trece prin verificarea editorului";

  static actualizare::Pachet pachetul(const std::string& v, const std::string& nume,
                                      const std::string& f) {
    return actualizare::Pachet{"rudad-evorizo/" + v + "/" + nume,
                               suport::Sha256Hex(suport::CitesteFisierTest(f)),
                               std::int64_t(suport::CitesteFisierTest(f).size())};
  }
  void ceaDeTest() {
    Reuseste({"adauga", dosar, "2.0.16", nesemnat, mac15, "--fara-semnatura", "--canal", "proba"});
  }
  Manifest manifestScris(std::uint64_t seq) {
    const Manifest m = Manifestul();
    EXPECT_EQ(m.Seq, seq);
    EXPECT_EQ(m.EmisLa, acum.rfc3339());
    return m;
  }

  // Runs each case from a copy of the published folder (or from none); a refusal must leave
  // every file as it was.
  void RuleazaCazurile(std::span<const Caz> cazuri) {
    Publicat();
    const std::string publicat = pachete.sub("publicat");
    fs::copy(platforma::CaleDin(dosar), platforma::CaleDin(publicat), fs::copy_options::recursive);
    for (const auto& c : cazuri) {
      SCOPED_TRACE(c.nume);
      std::error_code ec;
      fs::remove_all(platforma::CaleDin(dosar), ec);
      fs::remove(platforma::CaleDin(d.sub("noua.pem")), ec);
      if (!c.gol) {
        fs::copy(platforma::CaleDin(publicat), platforma::CaleDin(dosar),
                 fs::copy_options::recursive);
      }
      if (c.pregateste) c.pregateste();
      const auto inainte = Fisierele(platforma::TextCale(d.cale()));
      std::vector<std::string> cuvinte;
      for (const auto& w : c.cuvinte) cuvinte.push_back(Inlocuieste(w));
      const Iesire r = Ruleaza(cuvinte);
      EXPECT_EQ(r.cod, c.cod) << r.out << r.err;
      if (c.out) {
        EXPECT_EQ(r.out, Inlocuieste(c.out));
      }
      EXPECT_NE(r.err.find(Inlocuieste(c.err)), std::string::npos) << r.err;
      if (r.cod != 0) {
        EXPECT_EQ(Fisierele(platforma::TextCale(d.cale())), inainte);
      } else if (c.apoi) {
        c.apoi(r);
      }
    }
  }
};

TEST_F(Verbe, Chei) {
  const Caz cazuri[] = {
      {"chei: o pereche nouă",
       {"chei", "{noua}"},
       0,
       nullptr,
       "",
       [&](const Iesire& r) {
         auto k = platforma::CheieEd25519::DinPem(suport::CitesteFisierTest(d.sub("noua.pem")));
         ASSERT_TRUE(k);
         EXPECT_EQ(r.out, suport::Base64(k->publica()) + "\n");
         EXPECT_EQ(r.out.size(), 45u);
       }},
      {"chei: fișierul există",
       {"chei", "{cheie}"},
       1,
       "",
       "cheia privată nu s-a scris: fișierul {cheie} există deja\n"},
      {"chei: fără fișier",
       {"chei"},
       2,
       "",
       "utilizare: vidovurodore-publica chei <fisier-cheie>\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Adauga) {
  const Caz cazuri[] = {
      {"adauga: o versiune nouă pe un canal",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "vastorel", "--nota",
        "Remedieri."},
       0,
       seq4,
       "",
       [&](const Iesire&) {
         const Manifest m = manifestScris(4);
         const actualizare::IntrareVersiune e{acum.rfc3339(), "Remedieri.",
                                              pachetul("2.0.15", "setup-2.0.15.exe", w15),
                                              pachetul("2.0.15", "agent-2.0.15.pkg", mac15)};
         EXPECT_EQ(m.Versiuni.at("2.0.15"), e);
         EXPECT_EQ(m.Canale, (std::map<std::string, std::string>{{"toti", "2.0.14"},
                                                                 {"vastorel", "2.0.15"}}));
         EXPECT_EQ(suport::CitesteFisierTest(Alatura(dosar, "2.0.15/windows")),
                   suport::CitesteFisierTest(w15));
         EXPECT_EQ(suport::CitesteFisierTest(Alatura(dosar, "2.0.15/mac")), "mac 2.0.15");
       }},
      {"adauga: un folder nou începe manifestul",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "toti"},
       0,
       "manifest scris: seq 1, 1 versiuni; urmează semneaza\n",
       "",
       [&](const Iesire&) {
         const Manifest m = manifestScris(1);
         EXPECT_EQ(m.Schema, 1);
         EXPECT_EQ(m.Minim, "2.0.15");
         EXPECT_EQ(m.Canale, (std::map<std::string, std::string>{{"toti", "2.0.15"}}));
         EXPECT_TRUE(m.Retrase.empty());
         EXPECT_EQ(m.Versiuni.at("2.0.15").Note, "");
       },
       {},
       true},
      {"adauga: aceeași versiune cu aceleași pachete",
       {"adauga", "{d}", "2.0.14", "{w14}", "{mac14}"},
       0,
       neschimbat,
       ""},
      {"adauga: versiunea publicată cu alt pachet",
       {"adauga", "{d}", "2.0.14", "{w15}", "{mac14}"},
       1,
       "",
       "versiunea 2.0.14 e deja publicată cu alte pachete; o versiune publicată nu se schimbă\n"},
      {"adauga: versiune pe care clientul o refuză",
       {"adauga", "{d}", "2.0", "{w15}", "{mac15}"},
       1,
       "",
       "versiune invalidă: \"2.0\"\n"},
      {"adauga: canal necunoscut",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "beta"},
       1,
       "",
       "canal necunoscut: beta\n"},
      {"adauga: pachet nesemnat",
       {"adauga", "{d}", "2.0.15", "{nesemnat}", "{mac15}", "--canal", "toti"},
       1,
       "",
       neincredere},
      {"adauga: alt editor",
       {"adauga", "{d}", "2.0.15", "{alt}", "{mac15}"},
       1,
       "",
       editorul + "semnatarul e O=\"Alt Editor SRL\", CN=\"Alt Editor SRL\", nu {editor}\n"},
      {"adauga: nesemnat doar pentru proba",
       {"adauga", "{d}", "2.0.16", "{nesemnat}", "{mac15}", "--fara-semnatura", "--canal", "proba"},
       0,
       seq4,
       atentie,
       [&](const Iesire&) { EXPECT_EQ(manifestScris(4).Canale.at("proba"), "2.0.16"); }},
      {"adauga: nesemnat pe toti",
       {"adauga", "{d}", "2.0.16", "{nesemnat}", "{mac15}", "--fara-semnatura", "--canal", "toti"},
       1,
       "",
       "--fara-semnatura e numai pentru canalul proba, nu pentru toti\n"},
      {"adauga: pachet lipsă",
       {"adauga", "{d}", "2.0.15", "{w15}", "{lipsa}"},
       1,
       "",
       "pachetul mac nu se poate citi: "},
      {"adauga: nume cu două puncte",
       {"adauga", "{d}", "2.0.15", "{puncte}", "{mac15}"},
       1,
       "",
       refuzat + "2.0.15/windows: cale invalidă\n"},
      {"adauga: primul manifest fără toti",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "proba"},
       1,
       "",
       refuzat + "canalul toti lipsește\n",
       {},
       {},
       true},
      {"adauga: manifest peste 1 MiB",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--nota", "{mare}"},
       1,
       "",
       " octeți, peste cei 1048576 pe care îi descarcă un client\n"},
      {"adauga: manifest stricat",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}"},
       1,
       "",
       "manifest.json nu se poate citi: ",
       {},
       [&] { suport::ScrieFisierTest(Alatura(dosar, "manifest.json"), "{\"seq\": -1}"); }},
      {"adauga: un pachet nu se poate copia",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "toti"},
       1,
       "",
       "pachetul mac nu s-a copiat: ",
       {},
       [&] { suport::ScrieFisierTest(Alatura(dosar, "2.0.15/mac/ocupat"), "un folder"); }},
      {"adauga: manifestul nu se poate scrie",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal", "toti"},
       1,
       "",
       "manifest.json",
       {},
       [&] { suport::ScrieFisierTest(Alatura(dosar, "manifest.json.nou/ocupat"), "un folder"); }},
      {"adauga: trei cuvinte",
       {"adauga", "{d}", "2.0.15", "{w15}"},
       2,
       "",
       "utilizare: vidovurodore-publica adauga <dosar> <versiune> <pachet-windows> <pachet-mac> "
       "[--nota <text>] [--canal <nume>]... [--fara-semnatura]\n"},
      {"adauga: --canal fără nume",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--canal"},
       2,
       "",
       "utilizare: vidovurodore-publica adauga "},
      {"adauga: opțiune necunoscută",
       {"adauga", "{d}", "2.0.15", "{w15}", "{mac15}", "--forteaza"},
       2,
       "",
       "utilizare: vidovurodore-publica adauga "},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Canal) {
  const Caz cazuri[] = {
      {"canal: mută un canal",
       {"canal", "{d}", "proba", "2.0.14"},
       0,
       seq4Doua,
       "",
       [&](const Iesire&) { EXPECT_EQ(manifestScris(4).Canale.at("proba"), "2.0.14"); }},
      {"canal: deja acolo", {"canal", "{d}", "toti", "2.0.14"}, 0, neschimbat, ""},
      {"canal: versiune nepublicată",
       {"canal", "{d}", "toti", "2.0.99"},
       1,
       "",
       refuzat + "canalul toti arată spre o versiune nepublicată: 2.0.99\n"},
      {"canal: canal necunoscut",
       {"canal", "{d}", "beta", "2.0.14"},
       1,
       "",
       "canal necunoscut: beta\n"},
      {"canal: versiune retrasă",
       {"canal", "{d}", "toti", "2.0.13"},
       1,
       "",
       "versiunea 2.0.13 e retrasă; niciun canal nu poate arăta spre ea\n"},
      {"canal: pachetul de test nesemnat pe vastorel",
       {"canal", "{d}", "vastorel", "2.0.16"},
       1,
       "",
       neincredere,
       {},
       [this] { ceaDeTest(); }},
      {"canal: fără manifest",
       {"canal", "{d}", "toti", "2.0.14"},
       1,
       "",
       "în {d} nu e niciun manifest; începe cu adauga\n",
       {},
       {},
       true},
      {"canal: două cuvinte",
       {"canal", "{d}", "toti"},
       2,
       "",
       "utilizare: vidovurodore-publica canal <dosar> <nume> <versiune>\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Retrage) {
  const Caz cazuri[] = {
      {"retrage: o versiune",
       {"retrage", "{d}", "2.0.12"},
       0,
       seq4Doua,
       "",
       [&](const Iesire&) {
         EXPECT_EQ(manifestScris(4).Retrase, (std::vector<std::string>{"2.0.13", "2.0.12"}));
       }},
      {"retrage: deja retrasă", {"retrage", "{d}", "2.0.13"}, 0, neschimbat, ""},
      {"retrage: versiunea unui canal",
       {"retrage", "{d}", "2.0.14"},
       1,
       "",
       "canalul toti arată încă spre 2.0.14; mută-l întâi pe altă versiune cu: "
       "vidovurodore-publica canal\n"},
      {"retrage: patru numere",
       {"retrage", "{d}", "2.0.14.1"},
       1,
       "",
       "versiune invalidă: \"2.0.14.1\"\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Minim) {
  const Caz cazuri[] = {
      {"minim: schimbat",
       {"minim", "{d}", "2.0.14"},
       0,
       seq4Doua,
       "",
       [&](const Iesire&) { EXPECT_EQ(manifestScris(4).Minim, "2.0.14"); }},
      {"minim: același", {"minim", "{d}", "2.0.13"}, 0, neschimbat, ""},
      {"minim: rând nou la sfârșit",
       {"minim", "{d}", "2.0.14\n"},
       1,
       "",
       "versiune invalidă: \"2.0.14\\n\"\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Etape) {
  const Caz cazuri[] = {
      {"etape: încep acum, apoi verifica arată cât au ajuns",
       {"etape", "{d}", "2.0.14", "24"},
       0,
       seq4Doua,
       "",
       [&](const Iesire&) {
         const actualizare::EtapaLansare e{acum.rfc3339(), 24, ""};
         EXPECT_EQ(manifestScris(4).Versiuni.at("2.0.14").Etapa, e);
         Reuseste({"semneaza", dosar, cheie});
         const std::string linie = "2.0.14: în etape din " + acum.rfc3339() + " peste 24 de ore: ";
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}),
                   "manifest valid: seq 4, 2 versiuni\n" + linie + "0% acum\n");
         const platforma::Timp inainte = acum;
         acum = acum.plus(std::chrono::hours(6));
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}),
                   "manifest valid: seq 4, 2 versiuni\n" + linie + "25% acum\n");
         acum = acum.plus(std::chrono::hours(30));
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}),
                   "manifest valid: seq 4, 2 versiuni\n" + linie + "100%, terminată\n");
         acum = inainte;
       }},
      {"etape: cu începutul dat",
       {"etape", "{d}", "2.0.14", "48", "2026-12-01T00:00:00Z"},
       0,
       seq4Doua,
       "",
       [&](const Iesire&) {
         const actualizare::EtapaLansare e{"2026-12-01T00:00:00Z", 48, ""};
         EXPECT_EQ(manifestScris(4).Versiuni.at("2.0.14").Etapa, e);
       }},
      {"opreste-etape, reia-etape, termina-etape: fracția rămâne unde era",
       {"opreste-etape", "{d}", "2.0.14"},
       0,
       "manifest scris: seq 5, 2 versiuni; urmează semneaza\n",
       "",
       [&](const Iesire&) {
         const platforma::Timp inainte = acum;
         const std::string start = acum.plus(-std::chrono::hours(6)).rfc3339();
         EXPECT_EQ(Manifestul().Versiuni.at("2.0.14").Etapa,
                   (actualizare::EtapaLansare{start, 24, acum.rfc3339()}));
         Reuseste({"semneaza", dosar, cheie});
         const std::string linie = "2.0.14: în etape din ";
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}),
                   "manifest valid: seq 5, 2 versiuni\n" + linie + start +
                       " peste 24 de ore: 25%, oprită la " + acum.rfc3339() + "\n");
         // Two hours later: still a quarter; resumed, it goes on from there.
         acum = acum.plus(std::chrono::hours(2));
         Reuseste({"reia-etape", dosar, "2.0.14"});
         const std::string mutat = acum.plus(-std::chrono::hours(6)).rfc3339();
         EXPECT_EQ(Manifestul().Versiuni.at("2.0.14").Etapa,
                   (actualizare::EtapaLansare{mutat, 24, ""}));
         Reuseste({"semneaza", dosar, cheie});
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}), "manifest valid: seq 6, 2 versiuni\n" +
                                                           linie + mutat +
                                                           " peste 24 de ore: 25% acum\n");
         Reuseste({"termina-etape", dosar, "2.0.14"});
         EXPECT_EQ(Manifestul().Versiuni.at("2.0.14").Etapa, std::nullopt);
         Reuseste({"semneaza", dosar, cheie});
         EXPECT_EQ(Reuseste({"verifica", dosar, pub}), "manifest valid: seq 7, 2 versiuni\n");
         acum = inainte;
       },
       [&] {
         Reuseste({"etape", dosar, "2.0.14", "24", acum.plus(-std::chrono::hours(6)).rfc3339()});
       }},
      {"opreste-etape: deja oprită",
       {"opreste-etape", "{d}", "2.0.14"},
       0,
       "nicio schimbare: manifestul rămâne la seq 5\n",
       "",
       {},
       [&] {
         Reuseste({"etape", dosar, "2.0.14", "24"});
         Reuseste({"opreste-etape", dosar, "2.0.14"});
       }},
      {"etape: versiune nepublicată",
       {"etape", "{d}", "2.0.15", "24"},
       1,
       "",
       "versiunea 2.0.15 nu e publicată\n"},
      {"etape: ore zero",
       {"etape", "{d}", "2.0.14", "0"},
       1,
       "",
       "ore invalide: \"0\" (de la 1 la 8784)\n"},
      {"etape: început fără formă",
       {"etape", "{d}", "2.0.14", "24", "mâine"},
       1,
       "",
       "început invalid: \"mâine\" (o dată RFC 3339)\n"},
      {"etape: fără ore",
       {"etape", "{d}", "2.0.14"},
       2,
       "",
       "utilizare: vidovurodore-publica etape <dosar> <versiune> <ore> [<inceput-rfc3339>]\n"},
      {"opreste-etape: fără etape",
       {"opreste-etape", "{d}", "2.0.14"},
       1,
       "",
       "versiunea 2.0.14 nu se lansează în etape\n"},
      {"reia-etape: fără etape",
       {"reia-etape", "{d}", "2.0.14"},
       1,
       "",
       "versiunea 2.0.14 nu se lansează în etape\n"},
      {"termina-etape: fără etape", {"termina-etape", "{d}", "2.0.14"}, 0, neschimbat, ""},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Semneaza) {
  const Caz cazuri[] = {
      {"semneaza: după o schimbare",
       {"semneaza", "{d}", "{cheie}"},
       0,
       "manifest semnat: seq 4, cheia publică {pub}\n",
       "",
       [&](const Iesire&) {
         const std::string sig = suport::CitesteFisierTest(Alatura(dosar, "manifest.json.sig"));
         EXPECT_EQ(sig.size(), 89u);
         EXPECT_EQ(sig.back(), '\n');
         auto chei = actualizare::CheiDinText({pub});
         EXPECT_TRUE(actualizare::VerificaManifest(
             suport::CitesteFisierTest(Alatura(dosar, "manifest.json")), sig, chei));
       },
       [&] {
         Reuseste({"minim", dosar, "2.0.14"});
       }},
      {"semneaza: cheie lipsă",
       {"semneaza", "{d}", "{lipsa}"},
       1,
       "",
       "cheia privată nu se poate citi: "},
      {"semneaza: cheie stricată",
       {"semneaza", "{d}", "{stricata}"},
       1,
       "",
       "cheia privată din {stricata} nu se poate folosi: blocul PEM nu e base64 valid\n"},
      {"semneaza: manifest pe care clientul îl refuză",
       {"semneaza", "{d}", "{cheie}"},
       1,
       "",
       refuzat + "schema trebuie să fie 1; seq trebuie să fie pozitiv\n",
       {},
       [&] {
         auto m = Manifestul();
         m.Schema = 2;
         m.Seq = 0;
         suport::ScrieFisierTest(Alatura(dosar, "manifest.json"), TextManifest(m));
       }},
      {"semneaza: fără manifest",
       {"semneaza", "{d}", "{cheie}"},
       1,
       "",
       "manifestul nu se poate citi: ",
       {},
       {},
       true},
      {"semneaza: fără cheie",
       {"semneaza", "{d}"},
       2,
       "",
       "utilizare: vidovurodore-publica semneaza <dosar> <fisier-cheie>\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, Verifica) {
  const Caz cazuri[] = {
      {"verifica: tot e bine",
       {"verifica", "{d}", "{pub}"},
       0,
       "manifest valid: seq 3, 2 versiuni\n",
       ""},
      {"verifica: cheile ca în setarea build-ului",
       {"verifica", "{d}", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=;{pub}"},
       0,
       "manifest valid: seq 3, 2 versiuni\n",
       ""},
      {"verifica: cheie publică stricată",
       {"verifica", "{d}", "abc"},
       2,
       "",
       "cheie publică invalidă: \"abc\" (trebuie 32 de octeți în base64, 44 de caractere)\n"
       "utilizare: vidovurodore-publica verifica <dosar> <cheie-publica>...\n"},
      {"verifica: fără chei",
       {"verifica", "{d}"},
       2,
       "",
       "utilizare: vidovurodore-publica verifica <dosar> <cheie-publica>...\n"},
  };
  RuleazaCazurile(cazuri);
}

TEST_F(Verbe, CuvinteleInsesi) {
  const Caz cazuri[] = {
      {"niciun cuvânt", {}, 2, "", "utilizare: vidovurodore-publica chei <fisier-cheie>\n"},
      {"verb necunoscut",
       {"publica", "{d}"},
       2,
       "",
       "           vidovurodore-publica verifica <dosar> <cheie-publica>...\n"},
  };
  RuleazaCazurile(cazuri);
}

}  // namespace
}  // namespace vidovurodore::publica::test
