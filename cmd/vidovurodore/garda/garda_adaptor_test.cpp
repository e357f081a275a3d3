// The guard adapter against a recording fake of the primitives and a fake clock.
#include "cmd/vidovurodore/garda/garda_adaptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "actualizare/sistem.h"
#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using actualizare::procesAgent;
using platforma::Esec;
using platforma::Timp;

const Timp kInceput = Timp::DinUnix(1'750'000'000, 0, 7200);

using suport::JurnalPrins;

// The clock, the call record and the log shared by the fakes of one test. Every call is written
// with the fake time it was made at, "PornesteIn 1 @1m0s", so the order and the waits show.
struct Scena {
  Scena() : jurnal(std::make_shared<JurnalPrins>()) { platforma::SeteazaIesireaJurnalului(jurnal); }
  ~Scena() { platforma::SeteazaIesireaJurnalului(nullptr); }

  void noteaza(const std::string& apel) {
    apeluri.push_back(apel + " @" + platforma::TextDurata(acum.minus(kInceput)));
  }
  actualizare::Ceas ceas() {
    return [this] { return acum; };
  }
  actualizare::Pauza pauza() {
    return [this](Durata d) {
      if (pauze.size() > 10'000) throw std::runtime_error("așteptarea nu se mai termină");
      pauze.push_back(d);
      acum = acum.plus(d);
    };
  }
  // The health answers in order, the last one repeated; none: not answered.
  InterogareSanatate sanatate() {
    return [this]() -> std::pair<Sanatate, bool> {
      noteaza("sanatate");
      if (raspunsuri.empty()) return {Sanatate{}, false};
      return raspunsuri[std::min(sondari++, raspunsuri.size() - 1)];
    };
  }

  Timp acum = kInceput;
  std::vector<Durata> pauze;
  std::vector<std::string> apeluri;
  std::vector<std::pair<Sanatate, bool>> raspunsuri;
  std::size_t sondari = 0;
  std::shared_ptr<JurnalPrins> jurnal;
};

// How a fake process ends: so long after the stop request, or after its termination; never when
// unset.
struct Sfarsit {
  std::optional<Durata> dupaCerere;
  std::optional<Durata> dupaOmor = 0s;
};

// Primitives whose answers the test sets and which record every call but the frequent Traieste.
class PrimitiveFalse : public actualizare::primitive {
 public:
  explicit PrimitiveFalse(Scena& s) : s_(s) {}

  // The answers of successive ProceseleAgentului calls, the last one repeated.
  std::vector<Poate<std::vector<procesAgent>>> liste{std::vector<procesAgent>{}};
  std::map<std::int64_t, Sfarsit> sfarsit;  // by PID; absent: ends at once when terminated
  Poate<void> cerere;
  std::map<std::int64_t, platforma::Eroare> omorEsuat;
  std::map<std::string, platforma::Eroare> ferestreEsuate;
  std::map<std::string, platforma::Eroare> porniriEsuate;
  bool serviciu = true;
  std::string versiune;
  Poate<std::int64_t> instalator = 0;
  Poate<void> vechi;
  Poate<void> intoarcere;

  bool VidovurodoreulRuleaza() override {
    s_.noteaza("VidovurodoreulRuleaza");
    return serviciu;
  }
  Poate<void> CereIesirea(const std::vector<procesAgent>& procese) override {
    std::vector<std::string> unde;
    for (const auto& p : procese) unde.push_back(p.Unde.empty() ? "0" : p.Unde);
    s_.noteaza("CereIesirea " + platforma::TextLista(unde, [](auto& u) { return u; }));
    if (!cerere) return cerere;
    for (const auto& p : procese) moareDupa(p.PID, sfarsit[p.PID].dupaCerere);
    return {};
  }
  Poate<void> DeschideFereastra(const std::string& unde, const std::string& tinta) override {
    s_.noteaza("DeschideFereastra " + unde + " " + tinta);
    if (auto it = ferestreEsuate.find(unde); it != ferestreEsuate.end()) return Esec(it->second);
    return {};
  }
  Poate<void> Intoarce() override {
    s_.noteaza("Intoarce");
    return intoarcere;
  }
  Poate<void> Omoara(const procesAgent& p) override {
    s_.noteaza("Omoara " + std::to_string(p.PID));
    if (auto it = omorEsuat.find(p.PID); it != omorEsuat.end()) return Esec(it->second);
    moareDupa(p.PID, sfarsit.contains(p.PID) ? sfarsit[p.PID].dupaOmor : Durata(0s));
    return {};
  }
  Poate<void> PastreazaVechiul() override {
    s_.noteaza("PastreazaVechiul");
    return vechi;
  }
  Poate<void> PornesteIn(const std::string& unde) override {
    s_.noteaza("PornesteIn " + unde);
    if (auto it = porniriEsuate.find(unde); it != porniriEsuate.end()) return Esec(it->second);
    return {};
  }
  Poate<std::vector<procesAgent>> ProceseleAgentului() override {
    s_.noteaza("ProceseleAgentului");
    return liste[std::min(listari_++, liste.size() - 1)];
  }
  Poate<std::int64_t> RuleazaInstalatorul(const std::string& cale, const Rulare& r) override {
    s_.noteaza("RuleazaInstalatorul " + cale + " " +
               platforma::TextLista(r.Unde, [](auto& u) { return u; }));
    return instalator;
  }
  bool Traieste(const procesAgent& p) override {
    const auto it = moareLa_.find(p.PID);
    return it == moareLa_.end() || s_.acum.inainte(it->second);
  }
  std::string VersiuneaBinarului() override {
    s_.noteaza("VersiuneaBinarului");
    return versiune;
  }

 private:
  void moareDupa(std::int64_t pid, std::optional<Durata> d) {
    if (!d) return;
    const Timp t = s_.acum.plus(*d);
    const auto it = moareLa_.find(pid);
    if (it == moareLa_.end() || t.inainte(it->second)) moareLa_[pid] = t;
  }

  Scena& s_;
  std::size_t listari_ = 0;
  std::map<std::int64_t, Timp> moareLa_;
};

procesAgent proces(std::int64_t pid, std::string unde) {
  return {.PID = pid, .Unde = std::move(unde), .h = nullptr};
}

// A guard adapter over fakes; `p` stays reachable for setting answers.
struct Garda {
  explicit Garda(Scena& s) {
    auto fals = std::make_unique<PrimitiveFalse>(s);
    p = fals.get();
    g = std::make_unique<gardaSistem>(
        "2.0.16", "/date/descarcari/setup-2.0.16.exe", std::move(fals),
        [&s]() -> Poate<void> {
          s.noteaza("verifica");
          return {};
        },
        s.sanatate(), s.ceas(), s.pauza());
  }
  PrimitiveFalse* p;
  std::unique_ptr<gardaSistem> g;
};

std::vector<std::string> pauzeDe(std::size_t n, Durata d) {
  return std::vector<std::string>(n, platforma::TextDurata(d));
}
std::vector<std::string> text(const std::vector<Durata>& pauze) {
  std::vector<std::string> r;
  for (auto d : pauze) r.push_back(platforma::TextDurata(d));
  return r;
}

TEST(GardaCeRuleaza, SesiuniTunelSiRandulDinJurnal) {
  struct Caz {
    std::string nume;
    std::vector<procesAgent> procese;
    std::vector<std::pair<Sanatate, bool>> raspunsuri;
    Rulare asteptata;
    std::vector<std::string> apeluri;
    std::string linie;
  };
  const std::vector<Caz> cazuri = {
      {"niciun proces",
       {},
       {{Sanatate{"2.0.15", true, "1"}, true}},
       {},
       {"ProceseleAgentului @0s"},
       "[garda] bara rulează în [] (tunel conectat: false, portul la sesiunea \"\"), 0 procese"},
      {"doar în sesiunea 0: nu contează ca pornit, dar se numără",
       {proces(7, ""), proces(8, "")},
       {{Sanatate{"2.0.15", true, "1"}, true}},
       {},
       {"ProceseleAgentului @0s"},
       "[garda] bara rulează în [] (tunel conectat: false, portul la sesiunea \"\"), 2 procese"},
      {"sesiuni distincte în ordinea găsirii, portul la 3",
       {proces(101, "3"), proces(102, ""), proces(103, "1"), proces(104, "3")},
       {{Sanatate{"2.0.15", true, "3"}, true}},
       {.AgentPornit = true, .TunelConectat = true, .Unde = {"3", "1"}, .Servea = "3"},
       {"ProceseleAgentului @0s", "sanatate @0s"},
       "[garda] bara rulează în [3 1] (tunel conectat: true, portul la sesiunea \"3\"), 4 procese"},
      {"agentul nu răspunde: fără tunel și fără sesiune",
       {proces(101, "1")},
       {},
       {.AgentPornit = true, .TunelConectat = false, .Unde = {"1"}, .Servea = ""},
       {"ProceseleAgentului @0s", "sanatate @0s"},
       "[garda] bara rulează în [1] (tunel conectat: false, portul la sesiunea \"\"), 1 procese"},
  };
  for (const auto& c : cazuri) {
    Scena s;
    s.raspunsuri = c.raspunsuri;
    Garda g(s);
    g.p->liste = {c.procese};
    const Poate<Rulare> r = g.g->CeRuleaza();
    ASSERT_TRUE(r) << c.nume;
    EXPECT_EQ(*r, c.asteptata) << c.nume;
    EXPECT_EQ(s.apeluri, c.apeluri) << c.nume;
    EXPECT_EQ(s.jurnal->linii, std::vector<std::string>{c.linie}) << c.nume;
  }
}

TEST(GardaCeRuleaza, EroareaListariiTreceNeschimbata) {
  Scena s;
  Garda g(s);
  g.p->liste = {Esec("instantaneul proceselor a eșuat", platforma::Fel::Permisiune)};
  const Poate<Rulare> r = g.g->CeRuleaza();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "instantaneul proceselor a eșuat");
  EXPECT_TRUE(r.error().este(platforma::Fel::Permisiune));
  EXPECT_TRUE(s.jurnal->linii.empty());
}

// The processes of sessions 1 and 3 and one of session 0, found by CeRuleaza.
struct Oprire : ::testing::Test {
  Oprire() : g(s) {
    g.p->liste = {std::vector<procesAgent>{proces(101, "1"), proces(102, ""), proces(103, "3")}};
    s.raspunsuri = {{Sanatate{"2.0.15", true, "1"}, true}};
    EXPECT_TRUE(g.g->CeRuleaza());
    s.apeluri.clear();
    s.jurnal->linii.clear();
  }
  Poate<void> opreste() {
    // A different record shows that the sessions come from what CeRuleaza kept.
    return g.g->OpresteAgentul(
        Rulare{.AgentPornit = true, .TunelConectat = false, .Unde = {"9"}, .Servea = ""});
  }
  Scena s;
  Garda g;
};

TEST_F(Oprire, IesireCuratLaCerere) {
  for (auto pid : {101, 102, 103}) g.p->sfarsit[pid] = {.dupaCerere = 2s};
  g.p->ferestreEsuate.emplace("1", platforma::Eroare("sesiunea 1 nu mai are un utilizator"));
  ASSERT_TRUE(opreste());
  EXPECT_EQ(s.apeluri, (std::vector<std::string>{"DeschideFereastra 1 2.0.16 @0s",
                                                 "DeschideFereastra 3 2.0.16 @0s",
                                                 "CereIesirea [1 0 3] @0s"}));
  EXPECT_EQ(text(s.pauze), pauzeDe(4, 500ms));
  EXPECT_EQ(s.jurnal->linii,
            (std::vector<std::string>{"[garda] fereastra actualizării nu s-a deschis în sesiunea "
                                      "1: sesiunea 1 nu mai are un utilizator",
                                      "[garda] bara a ieșit curat"}));
}

TEST_F(Oprire, TreizeciDeSecundeApoiForta) {
  // 102 leaves on request, but only after the 30 seconds; 101 and 103 ignore it.
  g.p->sfarsit = {{101, {}}, {102, {.dupaCerere = 31s}}, {103, {.dupaCerere = {}, .dupaOmor = 1s}}};
  ASSERT_TRUE(opreste());
  EXPECT_EQ(s.apeluri,
            (std::vector<std::string>{"DeschideFereastra 1 2.0.16 @0s",
                                      "DeschideFereastra 3 2.0.16 @0s", "CereIesirea [1 0 3] @0s",
                                      "Omoara 101 @30s", "Omoara 102 @30s", "Omoara 103 @30s"}));
  EXPECT_EQ(text(s.pauze), pauzeDe(62, 500ms));
  EXPECT_EQ(s.jurnal->linii, std::vector<std::string>{"[garda] bara a fost oprită forțat"});
}

TEST_F(Oprire, CerereaNuPleacaSiSeForteazaImediat) {
  g.p->cerere = Esec("Global\\TolvaneVadedarOprire: nu există");
  g.p->omorEsuat.emplace(102, platforma::Eroare("acces refuzat"));
  g.p->sfarsit[102] = {.dupaCerere = 0s, .dupaOmor = {}};
  const Poate<void> r = opreste();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "procesul 102 nu s-a oprit nici forțat");
  EXPECT_EQ(s.apeluri,
            (std::vector<std::string>{"DeschideFereastra 1 2.0.16 @0s",
                                      "DeschideFereastra 3 2.0.16 @0s", "CereIesirea [1 0 3] @0s",
                                      "Omoara 101 @0s", "Omoara 102 @0s", "Omoara 103 @0s"}));
  EXPECT_EQ(text(s.pauze), pauzeDe(20, 500ms));
  EXPECT_EQ(s.jurnal->linii,
            (std::vector<std::string>{
                "[garda] cererea de ieșire nu a plecat (Global\\TolvaneVadedarOprire: nu există); "
                "opresc forțat",
                "[garda] procesul 102: acces refuzat"}));
}

TEST_F(Oprire, CeiCareSupravietuiescFortariiSuntNumiti) {
  g.p->sfarsit = {{101, {.dupaCerere = {}, .dupaOmor = {}}},
                  {102, {.dupaCerere = 1s}},
                  {103, {.dupaCerere = {}, .dupaOmor = {}}}};
  const Poate<void> r = opreste();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "procesul 101, 103 nu s-a oprit nici forțat");
  // 102 had left on request: it is not terminated.
  EXPECT_EQ(s.apeluri, (std::vector<std::string>{
                           "DeschideFereastra 1 2.0.16 @0s", "DeschideFereastra 3 2.0.16 @0s",
                           "CereIesirea [1 0 3] @0s", "Omoara 101 @30s", "Omoara 103 @30s"}));
  EXPECT_EQ(s.acum.minus(kInceput), Durata(40s));
  EXPECT_TRUE(s.jurnal->linii.empty());
}

struct CazPornire {
  std::string nume;
  Rulare r;
  std::vector<std::pair<Sanatate, bool>> raspunsuri;
  std::vector<std::string> esuate;
  std::vector<std::string> apeluri;
  std::vector<std::string> linii;
  std::string eroare;  // empty: none
};

TEST(GardaPornesteAgentul, SesiuneaPortuluiIntaiApoiCelelalte) {
  const Sanatate raspuns{"2.0.16", false, "3"};
  const std::vector<CazPornire> cazuri = {
      {"portul la 3: pornită singură și așteptată până răspunde",
       {.AgentPornit = true, .Unde = {"1", "3", "5"}, .Servea = "3"},
       {{{}, false}, {{}, false}, {raspuns, true}},
       {},
       {"PornesteIn 3 @0s", "sanatate @0s", "sanatate @1s", "sanatate @2s", "PornesteIn 1 @2s",
        "PornesteIn 5 @2s"},
       {},
       ""},
      {"pornirea din sesiunea portului eșuează: fără așteptare, erorile adunate",
       {.AgentPornit = true, .Unde = {"1", "3", "5"}, .Servea = "3"},
       {{raspuns, true}},
       {"3", "5"},
       {"PornesteIn 3 @0s", "PornesteIn 1 @0s", "PornesteIn 5 @0s"},
       {"[garda] bara nu a pornit în 3: sesiunea 3 fără utilizator",
        "[garda] bara nu a pornit în 5: sesiunea 5 fără utilizator"},
       "sesiunea 3 fără utilizator\nsesiunea 5 fără utilizator"},
      {"portul la o sesiune necunoscută: toate în ordine, fără așteptare",
       {.AgentPornit = true, .Unde = {"5", "1"}, .Servea = "3"},
       {{raspuns, true}},
       {},
       {"PornesteIn 5 @0s", "PornesteIn 1 @0s"},
       {},
       ""},
      {"nicio sesiune a portului",
       {.AgentPornit = true, .TunelConectat = false, .Unde = {"5", "1"}, .Servea = ""},
       {{raspuns, true}},
       {"1"},
       {"PornesteIn 5 @0s", "PornesteIn 1 @0s"},
       {"[garda] bara nu a pornit în 1: sesiunea 1 fără utilizator"},
       "sesiunea 1 fără utilizator"},
  };
  for (const auto& c : cazuri) {
    Scena s;
    s.raspunsuri = c.raspunsuri;
    Garda g(s);
    for (const auto& u : c.esuate) {
      g.p->porniriEsuate.emplace(u, platforma::Eroare("sesiunea " + u + " fără utilizator"));
    }
    const Poate<void> r = g.g->PornesteAgentul(c.r);
    EXPECT_EQ(s.apeluri, c.apeluri) << c.nume;
    EXPECT_EQ(s.jurnal->linii, c.linii) << c.nume;
    EXPECT_EQ(platforma::TextEroare(r), c.eroare.empty() ? "<nil>" : c.eroare) << c.nume;
  }
}

TEST(GardaPornesteAgentul, CeleleAltePornescDupaUnMinutFaraRaspuns) {
  Scena s;
  Garda g(s);
  ASSERT_TRUE(g.g->PornesteAgentul(
      Rulare{.AgentPornit = true, .TunelConectat = true, .Unde = {"1", "3"}, .Servea = "3"}));
  // One poll a second from 0 to 60 s inclusive, then the rest.
  ASSERT_EQ(s.apeluri.size(), 63u);
  EXPECT_EQ(s.apeluri.front(), "PornesteIn 3 @0s");
  EXPECT_EQ(s.apeluri[1], "sanatate @0s");
  EXPECT_EQ(s.apeluri[61], "sanatate @1m0s");
  EXPECT_EQ(s.apeluri.back(), "PornesteIn 1 @1m0s");
  EXPECT_EQ(text(s.pauze), pauzeDe(60, 1s));
  EXPECT_EQ(s.jurnal->linii,
            std::vector<std::string>{
                "[garda] bara din sesiunea 3 nu ascultă după 1m0s; le pornesc și pe celelalte"});
}

TEST(GardaSanatate, ServiciulAgentulSauExecutabilul) {
  struct Caz {
    std::string nume;
    bool serviciu;
    bool agentPornit;
    std::vector<std::pair<Sanatate, bool>> raspunsuri;
    std::string versiuneBinar;
    std::string rezultat;  // the version, or the error text
    std::vector<std::string> apeluri;
  };
  const std::vector<Caz> cazuri = {
      {"serviciul oprit: eroare oricum ar răspunde agentul",
       false,
       true,
       {{Sanatate{"2.0.16", true, "1"}, true}},
       "2.0.16",
       "vidovurodoreul nou nu rulează",
       {"VidovurodoreulRuleaza @0s"}},
      {"agentul pornit răspunde",
       true,
       true,
       {{Sanatate{"2.0.16", true, "1"}, true}},
       "",
       "2.0.16",
       {"VidovurodoreulRuleaza @0s", "sanatate @0s"}},
      {"agentul pornit tace: înregistrare goală, fără eroare",
       true,
       true,
       {{Sanatate{"2.0.16", true, "1"}, false}},
       "2.0.17",
       "",
       {"VidovurodoreulRuleaza @0s", "sanatate @0s"}},
      {"niciun agent înainte: se întreabă executabilul",
       true,
       false,
       {{Sanatate{"2.0.15", true, "1"}, true}},
       "2.0.16",
       "2.0.16",
       {"VidovurodoreulRuleaza @0s", "VersiuneaBinarului @0s"}},
  };
  for (const auto& c : cazuri) {
    Scena s;
    Garda g(s);
    if (c.agentPornit) g.p->liste = {std::vector<procesAgent>{proces(101, "1")}};
    ASSERT_TRUE(g.g->CeRuleaza());
    s.apeluri.clear();
    s.raspunsuri = c.raspunsuri;
    s.sondari = 0;
    g.p->serviciu = c.serviciu;
    g.p->versiune = c.versiuneBinar;
    const Poate<Sanatate> h = g.g->SanatateaAgentului();
    EXPECT_EQ(h ? h->Versiune : h.error().text(), c.rezultat) << c.nume;
    if (h && c.agentPornit && !c.rezultat.empty()) {
      EXPECT_EQ(*h, c.raspunsuri[0].first) << c.nume;
    }
    if (h && !c.agentPornit) {
      EXPECT_EQ(*h, (Sanatate{c.versiuneBinar, false, ""})) << c.nume;
    }
    EXPECT_EQ(s.apeluri, c.apeluri) << c.nume;
  }
}

TEST(GardaInstaleaza, CodulSiEroareaInJurnal) {
  Scena s;
  Garda g(s);
  g.p->liste = {std::vector<procesAgent>{proces(101, "1"), proces(102, "4")}};
  ASSERT_TRUE(g.g->CeRuleaza());
  s.apeluri.clear();
  s.jurnal->linii.clear();

  g.p->instalator = 2;
  const Poate<std::int64_t> doi = g.g->Instaleaza();
  ASSERT_TRUE(doi);
  EXPECT_EQ(*doi, 2);
  g.p->instalator = Esec("instalatorul nu s-a terminat în 10m0s", platforma::Fel::TimpExpirat);
  const Poate<std::int64_t> r = g.g->Instaleaza();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().este(platforma::Fel::TimpExpirat));
  EXPECT_EQ(s.apeluri, (std::vector<std::string>{
                           "RuleazaInstalatorul /date/descarcari/setup-2.0.16.exe [1 4] @0s",
                           "RuleazaInstalatorul /date/descarcari/setup-2.0.16.exe [1 4] @0s"}));
  EXPECT_EQ(s.jurnal->linii,
            (std::vector<std::string>{
                "[garda] instalatorul a ieșit cu 2 (<nil>)",
                "[garda] instalatorul a ieșit cu -1 (instalatorul nu s-a terminat în 10m0s)"}));
}

TEST(GardaIntoarce, OpresteCeRuleazaAcumFaraFerestre) {
  Scena s;
  Garda g(s);
  g.p->liste = {std::vector<procesAgent>{proces(101, "1")},
                std::vector<procesAgent>{proces(201, "1"), proces(202, "3")}};
  g.p->sfarsit = {{101, {}}, {201, {.dupaCerere = 1s}}, {202, {.dupaCerere = 1s}}};
  ASSERT_TRUE(g.g->CeRuleaza());
  s.apeluri.clear();
  s.jurnal->linii.clear();

  g.p->intoarcere = Esec("instalatorul vechi a ieșit cu codul 3");
  const Poate<void> r = g.g->Intoarce();
  EXPECT_EQ(platforma::TextEroare(r), "instalatorul vechi a ieșit cu codul 3");
  EXPECT_EQ(s.apeluri, (std::vector<std::string>{"ProceseleAgentului @0s", "CereIesirea [1 3] @0s",
                                                 "Intoarce @1s"}));
  EXPECT_EQ(s.jurnal->linii, std::vector<std::string>{"[garda] bara a ieșit curat"});
}

TEST(GardaIntoarce, AgentulNouCareNuSeOpresteOpresteIntoarcerea) {
  Scena s;
  Garda g(s);
  g.p->liste = {std::vector<procesAgent>{proces(201, "1")}};
  g.p->sfarsit[201] = {.dupaCerere = {}, .dupaOmor = {}};
  const Poate<void> r = g.g->Intoarce();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "bara nouă nu s-a oprit: procesul 201 nu s-a oprit nici forțat");
  ASSERT_NE(r.error().interior(), nullptr);
  EXPECT_EQ(r.error().interior()->text(), "procesul 201 nu s-a oprit nici forțat");
  EXPECT_EQ(s.apeluri.back(), "Omoara 201 @30s");

  g.p->liste = {Esec("instantaneul proceselor a eșuat")};
  EXPECT_EQ(platforma::TextEroare(g.g->Intoarce()), "instantaneul proceselor a eșuat");
  EXPECT_FALSE(std::ranges::any_of(
      s.apeluri, [](const std::string& a) { return a.starts_with("Intoarce "); }));
}

// The guard's whole run over the fakes: the order of the work and every log line.
struct RulareaGarzii : ::testing::Test {
  void ruleaza(const std::string& caleVeche, std::function<Poate<void>()> locuri = {}) {
    ruleazaRolulGardaCu(
        dir.sub("date"), "2.0.16", "/date/descarcari/setup-2.0.16.exe", caleVeche,
        [&] {
          Garda g(s);
          g.p->liste = {std::vector<procesAgent>{proces(101, "1"), proces(102, "")}};
          g.p->sfarsit = {{101, {.dupaCerere = 1s}}, {102, {.dupaCerere = 1s}}};
          s.raspunsuri = {{Sanatate{"2.0.15", true, "1"}, true},
                          {Sanatate{"2.0.16", true, "1"}, true}};
          return std::unique_ptr<actualizare::Sistem>(std::move(g.g));
        },
        s.ceas(), s.pauza(), locuri);
  }
  suport::DirectorTemporar dir;
  Scena s;
};

TEST_F(RulareaGarzii, ReusitaDeLaCapLaCoada) {
  platforma::fs::create_directories(platforma::CaleDin(dir.sub("date")));
  ruleaza("/date/descarcari/setup 2.0.15.exe");
  EXPECT_EQ(s.apeluri,
            (std::vector<std::string>{
                "verifica @0s", "ProceseleAgentului @0s", "sanatate @0s",
                "DeschideFereastra 1 2.0.16 @0s", "CereIesirea [1 0] @0s", "PastreazaVechiul @1s",
                "RuleazaInstalatorul /date/descarcari/setup-2.0.16.exe [1] @1s", "PornesteIn 1 @1s",
                "sanatate @1s", "VidovurodoreulRuleaza @1s", "sanatate @1s"}));
  EXPECT_EQ(s.jurnal->linii,
            (std::vector<std::string>{
                "[garda] încep 2.0.16 din setup-2.0.16.exe (întoarcere: \"setup 2.0.15.exe\")",
                "[garda] bara rulează în [1] (tunel conectat: true, portul la sesiunea \"1\"), 2 "
                "procese",
                "[garda] bara a ieșit curat", "[garda] instalatorul a ieșit cu 0 (<nil>)",
                "[garda] 2.0.16: reusit "}));
  const auto stare = actualizare::CitesteStarea(dir.sub("date/stare.json"));
  ASSERT_TRUE(stare);
  EXPECT_EQ(stare->Instalata, "2.0.16");
  EXPECT_EQ(stare->Faza, actualizare::faza::kReusit);
  EXPECT_EQ(stare->La, s.acum);
}

TEST_F(RulareaGarzii, FaraPachetVechiSiStareaCareNuSeScrie) {
  // A folder where the state file should be: it cannot be read, so nothing is written.
  platforma::fs::create_directories(platforma::CaleDin(dir.sub("date/stare.json")));
  ruleaza("");
  ASSERT_GE(s.jurnal->linii.size(), 3u);
  EXPECT_EQ(s.jurnal->linii.front(),
            "[garda] încep 2.0.16 din setup-2.0.16.exe (întoarcere: \".\")");
  EXPECT_EQ(s.jurnal->linii[s.jurnal->linii.size() - 2], "[garda] 2.0.16: reusit ");
  EXPECT_TRUE(s.jurnal->linii.back().starts_with("[garda] starea nu s-a putut scrie: "))
      << s.jurnal->linii.back();
}

// A place the guard may not run from stops it before it touches anything: the agent is not
// even looked for, and the version is held back as after any block.
TEST_F(RulareaGarzii, UnLocNesigurOpresteGardaInainteDeOrice) {
  platforma::fs::create_directories(platforma::CaleDin(dir.sub("date")));
  const std::string motiv = "garda nu rulează instalatorul: folderul /d poate fi schimbat";
  ruleaza("", [&]() -> Poate<void> { return Esec(motiv); });
  EXPECT_TRUE(s.apeluri.empty());
  EXPECT_EQ(s.jurnal->linii, (std::vector<std::string>{
                                 "[garda] încep 2.0.16 din setup-2.0.16.exe (întoarcere: \".\")",
                                 "[garda] 2.0.16: blocat " + motiv}));
  const auto stare = actualizare::CitesteStarea(dir.sub("date/stare.json"));
  ASSERT_TRUE(stare);
  EXPECT_EQ(stare->Faza, actualizare::faza::kBlocat);
  EXPECT_EQ(stare->Motiv, motiv);
  EXPECT_EQ(stare->FelEsec, actualizare::fel_esec::kGardaFaraLoc);
  EXPECT_TRUE(stare->BlocatLa.contains("2.0.16"));
}

}  // namespace
}  // namespace vidovurodore
