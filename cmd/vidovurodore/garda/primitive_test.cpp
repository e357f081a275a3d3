// The guard's primitives that every platform shares: text rules, the stop request, no old package.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_os.h"
#include "platforma/jurnal.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore {
namespace {

TEST(PrimaLinie, PrimulRandTaiatLa40DeOcteti) {
  struct Caz {
    std::string iesire;
    std::string linie;
  };
  const std::string cincizeci = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  const std::vector<Caz> cazuri = {
      {"2.0.16\nalt rând\n", "2.0.16"},
      {"  2.0.16 \r\nalt rând", "2.0.16"},
      {"\n\n 2.0.16\n", "2.0.16"},
      {cincizeci + "\n", cincizeci.substr(0, 40)},
      {std::string(38, 'x') + "  yy", std::string(38, 'x')},
      {"", ""},
      {" \r\n\t", ""},
  };
  for (const auto& c : cazuri) EXPECT_EQ(primaLinie(c.iesire), c.linie) << c.iesire;
}

TEST(NumeleAgentului, FaraDeosebireDeMajuscule) {
  const std::vector<std::pair<std::string, bool>> cazuri = {
      {"nubrisk-tray.exe", true},
      {"NUBRISK-TRAY.EXE", true},
      {"NuBrisk-Tray.Exe", true},
      {"nubris\u212A-tray.exe", true},   // the Kelvin sign folds to k
      {"nubri\u017Fk-tray.exe", true},   // the long s folds to s
      {"nubr\u0130sk-tray.exe", false},  // the dotted capital I has no simple folding to i
      {"nubrisk-tray.ex", false},        // what a 15-character process name would show
      {"nubrisk-tray.exe.vechi", false},
      {"xnubrisk-tray.exe", false},
      {"nubrisk-tray.ex\xC3", false},
      {"nubris\xC1\xAB-tray.exe", false},  // k written in an overlong form
      {"", false},
  };
  for (const auto& [nume, da] : cazuri) EXPECT_EQ(eNumeleAgentului(nume), da) << nume;
}

TEST(NumarulSesiunii, ZecimalFaraSemnPe32DeBiti) {
  for (const auto& [text, n] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"0", 0u}, {"7", 7u}, {"4294967295", 4294967295u}}) {
    const auto citit = numarulSesiunii(text);
    ASSERT_TRUE(citit) << text;
    EXPECT_EQ(*citit, n);
  }
  const std::vector<std::pair<std::string, std::string>> gresite = {
      {"abc", "numărul sesiunii \"abc\" nu se poate citi: sintaxă nevalidă"},
      {"", "numărul sesiunii \"\" nu se poate citi: sintaxă nevalidă"},
      {"-1", "numărul sesiunii \"-1\" nu se poate citi: sintaxă nevalidă"},
      {" 1", "numărul sesiunii \" 1\" nu se poate citi: sintaxă nevalidă"},
      {"4294967296", "numărul sesiunii \"4294967296\" nu se poate citi: depășește 32 de biți"},
  };
  for (const auto& [text, eroare] : gresite) {
    const auto n = numarulSesiunii(text);
    ASSERT_FALSE(n) << text;
    EXPECT_EQ(n.error().text(), eroare);
  }
}

using suport::JurnalPrins;

// The shared operations over a platform part that only records the events it is asked to set.
class PrimitiveDeProba final : public primitiveComune {
 public:
  explicit PrimitiveDeProba(std::string caleVeche)
      : primitiveComune(OptiuniPrimitive{.dir = "/nu/exista",
                                         .caleVeche = std::move(caleVeche),
                                         .folderProgram = "/nu/exista",
                                         .executabil = "/nu/exista/vidovurodore",
                                         .limitaInstalator = kLimitaInstalator,
                                         .limitaVersiune = kLimitaVersiune}) {}
  std::set<std::string> existente;
  std::vector<std::string> semnalate;

  bool VidovurodoreulRuleaza() override { return false; }
  Poate<void> Omoara(const actualizare::procesAgent&) override { return {}; }
  Poate<std::vector<actualizare::procesAgent>> ProceseleAgentului() override {
    return std::vector<actualizare::procesAgent>{};
  }
  bool Traieste(const actualizare::procesAgent&) override { return false; }

 protected:
  Poate<void> semnaleazaEvenimentul(const std::string& nume) override {
    semnalate.push_back(nume);
    if (!existente.contains(nume)) return platforma::Esec("evenimentul nu există");
    return {};
  }
};

struct CuJurnal : ::testing::Test {
  CuJurnal() : jurnal(std::make_shared<JurnalPrins>()) {
    platforma::SeteazaIesireaJurnalului(jurnal);
  }
  ~CuJurnal() override { platforma::SeteazaIesireaJurnalului(nullptr); }
  std::shared_ptr<JurnalPrins> jurnal;
};

actualizare::procesAgent proces(std::int64_t pid, std::string unde) {
  return {.PID = pid, .Unde = std::move(unde), .h = nullptr};
}

TEST_F(CuJurnal, CerereaDeIesireAjungeDoarPrinCelGlobal) {
  PrimitiveDeProba p("");
  p.existente = {"Global\\TolvaneVadedarOprire"};
  EXPECT_TRUE(p.CereIesirea({proces(1, "2"), proces(2, "2"), proces(3, ""), proces(4, "5")}));
  EXPECT_EQ(p.semnalate, (std::vector<std::string>{"Global\\TolvaneVadedarOprire-2",
                                                   "Global\\TolvaneVadedarOprire-5",
                                                   "Global\\TolvaneVadedarOprire"}));
  EXPECT_EQ(jurnal->linii,
            (std::vector<std::string>{"[garda] semnalul de oprire Global\\TolvaneVadedarOprire-2 "
                                      "nu a plecat: evenimentul nu există",
                                      "[garda] semnalul de oprire Global\\TolvaneVadedarOprire-5 "
                                      "nu a plecat: evenimentul nu există"}));

  p.existente.clear();
  const Poate<void> r = p.CereIesirea({proces(3, "")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Global\\TolvaneVadedarOprire: evenimentul nu există");
}

TEST_F(CuJurnal, FaraPachetVechi) {
  PrimitiveDeProba p("");
  EXPECT_TRUE(p.PastreazaVechiul());
  EXPECT_EQ(jurnal->linii, std::vector<std::string>{"[garda] instalatorul versiunii instalate nu "
                                                    "e disponibil: fără întoarcere prin "
                                                    "instalator"});
  EXPECT_EQ(platforma::TextEroare(p.Intoarce()), "instalatorul versiunii vechi nu e disponibil");
}

}  // namespace
}  // namespace vidovurodore
