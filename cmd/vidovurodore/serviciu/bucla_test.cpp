// The loop's grid, its stop and the catch-all: on a virtual clock, and the real pause's stop.
#include "cmd/vidovurodore/serviciu/bucla.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "actualizare/ciclu.h"
#include "actualizare/evenimente.h"
#include "actualizare/mediu.h"
#include "actualizare/rabdare.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/semnare.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;

// A virtual clock: a cycle moves it by its length, a pause to its end unless that is past.
struct CeasVirtual {
  MomentBucla acum = MomentBucla() + 1000h;
  const MomentBucla t0 = acum;
  std::vector<Ceas::duration> pauzePana;  // the ends asked of the pause, from t0
  bool stop = false;

  CeasBucla ceas() {
    return [this] { return acum; };
  }
  PauzaBucla pauza() {
    return [this](MomentBucla pana) {
      pauzePana.push_back(pana - t0);
      if (stop) return true;
      acum = std::max(acum, pana);
      return false;
    };
  }
};

TEST(Bucla, GrilaFixaSiCicluLungUrmatImediat) {
  // Cycles of 2 s; the second lasts 150 s. The grid counts from the end of the first (2 s):
  // 62, then 212 at once (the one tick left of those missed), then back on the grid at 242, 302.
  CeasVirtual v;
  std::vector<Ceas::duration> porniri;
  buclaPe(
      [&] {
        porniri.push_back(v.acum - v.t0);
        v.acum += porniri.size() == 2 ? 150s : 2s;
        if (porniri.size() == 5) v.stop = true;
      },
      60s, v.ceas(), v.pauza());
  EXPECT_EQ(porniri, (std::vector<Ceas::duration>{0s, 62s, 212s, 242s, 302s}));
  EXPECT_EQ(v.pauzePana, (std::vector<Ceas::duration>{62s, 122s, 242s, 302s, 362s}));
}

TEST(Bucla, CadereaUnuiCicluSeJurnalizeazaOdata) {
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::SeteazaIesireaJurnalului(jurnal);
  CeasVirtual v;
  int cicluri = 0;
  buclaPe(
      [&] {
        farCadere([&] {
          if (++cicluri == 1) throw std::out_of_range("map::at");
          v.stop = true;
        });
      },
      60s, v.ceas(), v.pauza());
  platforma::SeteazaIesireaJurnalului(nullptr);
  EXPECT_EQ(cicluri, 2);
  EXPECT_EQ(jurnal->linii, std::vector<std::string>{"[vidovurodore] ciclul a căzut: map::at"});
}

// The real pause: a stop raised by another thread while a cycle runs lets that cycle finish and
// ends the loop without a further cycle or the hour's wait for the next tick (a loop that missed
// it would hang here until the test's time-out).
TEST(Bucla, OprireaInTimpulCicluluiIlLasaSaSeTermine) {
  SemnalOprire stop, inCiclu, continua;
  int cicluri = 0;
  bool terminat = false;
  std::thread bucla([&] {
    buclaCu(
        [&] {
          ++cicluri;
          inCiclu.ridica();
          (void)continua.asteaptaPana(Ceas::now() + 30s);
          terminat = true;
        },
        stop, 1h);
  });
  EXPECT_TRUE(inCiclu.asteaptaPana(Ceas::now() + 30s));
  stop.ridica();
  continua.ridica();
  bucla.join();
  EXPECT_EQ(cicluri, 1);
  EXPECT_TRUE(terminat);
}

TEST(OprireaBuclei, AsteaptaPeSecundeCelMultRabdarea) {
  struct Caz {
    const char* nume;
    std::chrono::milliseconds rabdare;
    std::optional<Ceas::duration> gataLa;  // when the loop ends; never without one
    std::vector<Ceas::duration> pauzePana;
    int progrese;
    bool terminata;
  };
  const Caz cazuri[] = {
      {"bucla deja oprita", 20s, 0s, {1s}, 0, true},
      {"ciclul se termina in a treia secunda", 20s, 2500ms, {1s, 2s, 3s}, 2, true},
      {"ciclul se termina chiar la termen", 3s, 3s, {1s, 2s, 3s}, 2, true},
      {"ciclul nu se termina",
       20s,
       std::nullopt,
       {1s, 2s, 3s, 4s, 5s, 6s, 7s, 8s, 9s, 10s, 11s, 12s, 13s, 14s, 15s, 16s, 17s, 18s, 19s, 20s},
       19,
       false},
      {"rabdare care nu e un numar de secunde", 1500ms, std::nullopt, {1s, 1500ms}, 1, false},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    auto jurnal = std::make_shared<suport::JurnalPrins>();
    platforma::SeteazaIesireaJurnalului(jurnal);
    SemnalOprire stop;
    MomentBucla acum = MomentBucla() + 1000h;
    const MomentBucla t0 = acum;
    std::vector<Ceas::duration> pauzePana;
    int progrese = 0;
    const bool terminata = opresteBucla(
        stop, c.rabdare, [&] { return acum; },
        [&](MomentBucla pana) {
          pauzePana.push_back(pana - t0);
          if (c.gataLa && t0 + *c.gataLa <= pana) {
            acum = std::max(acum, t0 + *c.gataLa);
            return true;
          }
          acum = pana;
          return false;
        },
        [&] { ++progrese; });
    platforma::SeteazaIesireaJurnalului(nullptr);
    EXPECT_TRUE(stop.ridicat());
    EXPECT_EQ(terminata, c.terminata);
    EXPECT_EQ(pauzePana, c.pauzePana);
    EXPECT_EQ(progrese, c.progrese);
    std::vector<std::string> linii{"[vidovurodore] oprit"};
    if (!c.terminata) {
      linii.insert(linii.begin(), "[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum");
    }
    EXPECT_EQ(jurnal->linii, linii);
  }
}

// A server whose only answer is a manifest signed with a key the program does not hold.
class ServerCuManifestStrain : public actualizare::Mediu {
 public:
  int manifesteCerute = 0;

  platforma::Poate<void> Descarca(const actualizare::Pachet&, const std::string&) override {
    return platforma::Esec("nu e cerut");
  }
  platforma::Poate<bool> DescarcaDeLa(const actualizare::Pachet&, const std::string&,
                                      std::int64_t) override {
    return platforma::Esec("nu e cerut");
  }
  platforma::Poate<actualizare::ManifestDescarcat> DescarcaManifest() override {
    ++manifesteCerute;
    const std::string doc = R"({"schema": 1, "seq": 3})";
    return actualizare::ManifestDescarcat{doc, suport::SemnaturaB64(strain_, doc)};
  }
  platforma::Poate<void> PornesteGarda(const std::string&, const std::string&,
                                       const std::string&) override {
    return platforma::Esec("nu e cerut");
  }
  std::string Sistem() override { return "windows"; }
  actualizare::StareAgent StareAgentului() override { return {}; }
  std::pair<std::string, std::string> TintaBrokerului() override { return {}; }
  platforma::Poate<void> VerificaSemnaturaSistemului(const std::string&) override { return {}; }

 private:
  suport::PerecheEd25519 strain_ = suport::GenereazaPereche();
};

struct Inregistrator : actualizare::JurnalEvenimente {
  void Scrie(const actualizare::Eveniment& e) override { scrise.push_back(e); }
  std::vector<actualizare::Eveniment> scrise;
};

TEST(Bucla, ManifestRefuzatInRevenireDaEvenimentulOData) {
  // Seventy minutes of the service's loop against a refused manifest: the back-off asks again
  // after 1, 2, 4... minutes, each refusal recorded with the time of the next try.
  suport::DirectorTemporar d;
  ServerCuManifestStrain server;
  actualizare::RabdareServer rabdare;
  actualizare::Config cfg;
  cfg.Director = d.sub("vidovurodore");
  ASSERT_TRUE(platforma::CreeazaDirector(cfg.Director, platforma::kMod755));
  cfg.Chei = {suport::GenereazaPereche().publica};
  cfg.Rabdare = &rabdare;
  const std::string caleStare = platforma::Alatura(cfg.Director, "stare.json");
  const platforma::Timp t0 = platforma::Timp::DinUnix(1797500000);
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::SeteazaIesireaJurnalului(jurnal);

  CeasVirtual v;
  Inregistrator evenimente;
  std::set<std::string> motive;
  int cicluri = 0;
  buclaPe(
      [&] {
        const platforma::Timp acum =
            t0.plus(std::chrono::duration_cast<platforma::Durata>(v.acum - v.t0));
        actualizare::CuEvenimente(&evenimente, caleStare,
                                  [&] { actualizare::Ciclu(server, cfg, acum); });
        if (auto s = actualizare::CitesteStarea(caleStare)) motive.insert(s->Motiv);
        if (++cicluri == 70) v.stop = true;
      },
      60s, v.ceas(), v.pauza());
  platforma::SeteazaIesireaJurnalului(nullptr);

  EXPECT_GE(server.manifesteCerute, 6);
  EXPECT_GE(motive.size(), 6u);  // the reason changes at every try
  ASSERT_EQ(evenimente.scrise.size(), 1u);
  EXPECT_EQ(evenimente.scrise[0].Id, actualizare::eveniment::kManifestRefuzat);
  EXPECT_TRUE(evenimente.scrise[0].Text.starts_with(
      "semnătura manifestului nu trece cu nicio cheie cunoscută; cer manifestul din nou la "))
      << evenimente.scrise[0].Text;
}

}  // namespace
}  // namespace vidovurodore
