// The round trip: a release that the tool made and signed is what the client's own cycle accepts,
// fetched by the URL layout the client uses, down to the start of the guard.
#include <filesystem>
#include <functional>
#include <memory>

#include "actualizare/ciclu.h"
#include "actualizare/mediu.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore-publica/chei.h"
#include "cmd/vidovurodore-publica/publica_test.h"
#include "platforma/fisier_atomic.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore::publica::test {
namespace {

using platforma::Alatura;
using platforma::Poate;

// A machine whose update server is the tool's folder: base + "/manifest.json", base +
// "/manifest.json.sig", and base + "/" + version + "/" + system for a package.
class MediuDinDosar : public actualizare::Mediu {
 public:
  MediuDinDosar(std::string dosar, std::function<Poate<void>(const std::string&)> editorul)
      : dosar_(std::move(dosar)), editorul_(std::move(editorul)) {}

  Poate<void> Descarca(const actualizare::Pachet& p, const std::string& dest) override {
    const auto parti = platforma::Desparte(p.Cale, "/");
    if (parti.size() < 3 || parti[0] != "rudad-evorizo") return platforma::Esec("cale: " + p.Cale);
    cereri.push_back(std::string(parti[1]) + "/" + Sistem());
    return platforma::CopiazaAtomic(Alatura(Alatura(dosar_, parti[1]), Sistem()), dest,
                                    platforma::kMod600);
  }
  Poate<actualizare::ManifestDescarcat> DescarcaManifest() override {
    cereri.push_back("manifest.json");
    auto octeti = platforma::CitesteFisier(Alatura(dosar_, "manifest.json"));
    if (!octeti) return platforma::Esec(octeti.error());
    cereri.push_back("manifest.json.sig");
    auto semnatura = platforma::CitesteFisier(Alatura(dosar_, "manifest.json.sig"));
    if (!semnatura) return platforma::Esec(semnatura.error());
    return actualizare::ManifestDescarcat{*octeti, std::string(platforma::Curata(*semnatura))};
  }
  Poate<void> PornesteGarda(const std::string& tinta, const std::string& cale,
                            const std::string& caleVeche) override {
    garzi.push_back({tinta, cale, caleVeche});
    return {};
  }
  std::string Sistem() override { return "windows"; }
  actualizare::StareAgent StareAgentului() override { return {}; }  // not running: free
  std::pair<std::string, std::string> TintaBrokerului() override { return {}; }
  Poate<void> VerificaSemnaturaSistemului(const std::string& cale) override {
    return editorul_(cale);
  }

  std::vector<std::string> cereri;
  std::vector<std::vector<std::string>> garzi;

 private:
  std::string dosar_;
  std::function<Poate<void>(const std::string&)> editorul_;
};

class DusIntors : public PublicaTest {
 protected:
  void SetUp() override { platforma::SeteazaIesireaJurnalului(jurnal); }
  void TearDown() override { platforma::SeteazaIesireaJurnalului(nullptr); }
  std::shared_ptr<suport::JurnalPrins> jurnal = std::make_shared<suport::JurnalPrins>();
};

TEST_F(DusIntors, CicluClientuluiPornesteGardaPentruCeAPublicatUnealta) {
  const std::string cheie = d.sub("cheie.pem");
  const std::string pub = Chei(cheie);
  const std::string w14 = Pachet("setup-2.0.14.exe", "2.0.14", Editor());
  const std::string w15 = Pachet("setup-2.0.15.exe", "2.0.15", Editor());
  const std::string mac = pachete.sub("agent.pkg");
  suport::ScrieFisierTest(mac, "pachetul mac");
  Reuseste({"adauga", dosar, "2.0.14", w14, mac, "--canal", "toti"});
  Reuseste({"adauga", dosar, "2.0.15", w15, mac, "--canal", "toti", "--nota", "Remedieri."});
  Reuseste({"semneaza", dosar, cheie});

  MediuDinDosar m(dosar, VerificaEditorul);
  actualizare::Config cfg;
  cfg.Director = d.sub("vidovurodore");
  std::filesystem::create_directories(platforma::CaleDin(cfg.Director));
  auto chei = CheiPubliceDin({pub});
  ASSERT_TRUE(chei);
  cfg.Chei = *chei;
  cfg.VersiuneInstalata = [] { return "2.0.14"; };
  actualizare::Ciclu(m, cfg, acum);

  auto s = actualizare::CitesteStarea(Alatura(cfg.Director, "stare.json"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Faza, actualizare::faza::kInstaleaza) << s->Motiv;
  EXPECT_EQ(s->Tinta, "2.0.15");
  EXPECT_EQ(s->SeqMaxim, 2u);
  EXPECT_EQ(m.cereri, (std::vector<std::string>{"manifest.json", "manifest.json.sig",
                                                "2.0.15/windows", "2.0.14/windows"}));
  ASSERT_EQ(m.garzi.size(), 1u);
  EXPECT_EQ(m.garzi[0][0], "2.0.15");
  EXPECT_EQ(suport::CitesteFisierTest(m.garzi[0][1]), suport::CitesteFisierTest(w15));
  EXPECT_EQ(suport::CitesteFisierTest(m.garzi[0][2]), suport::CitesteFisierTest(w14));
  EXPECT_EQ(jurnal->linii, std::vector<std::string>{});
}

}  // namespace
}  // namespace vidovurodore::publica::test
