// What the tool's tests share: a test authority and signed packages, a key pair, a server folder,
// and the tool run in-process with the authority trusted and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "cmd/vidovurodore-publica/publica.h"
#include "platforma/eroare.h"
#include "platforma/fisiere.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"
#include "vidovurodore/setari.h"

namespace vidovurodore::publica::test {

// The platform's publisher check with the authority of the PEM file `autoritate` trusted. Linux:
// that authority alone. Windows: the system's check with the authority in the machine's Root store
// for the call.
[[nodiscard]] platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                                           const std::string& autoritate);

struct Iesire {
  int cod = -1;
  std::string out;
  std::string err;
};

class PublicaTest : public ::testing::Test {
 protected:
  // One test authority and its two publishers for the whole test program.
  struct Autoritate {
    suport::DirectorTemporar dir;
    suport::AutoritateTest ca{dir.sub("autoritate"), "Autoritate de test vidovurodore"};
    suport::Semnatar editor = ca.Emite({setari::editor, setari::editor});
    suport::Semnatar altEditor = ca.Emite({"Alt Editor SRL", "Alt Editor SRL"});
  };
  static Autoritate& Comuna() {
    static Autoritate a;
    return a;
  }

  // The tool with the test authority trusted and the clock at `acum`.
  Iesire Ruleaza(const std::vector<std::string>& cuvinte) {
    std::ostringstream out, err;
    Unelte u{VerificaEditorul, [this] { return acum; }};
    const int cod = Publica(cuvinte, out, err, u);
    return {cod, out.str(), err.str()};
  }
  // The same, expected to succeed.
  std::string Reuseste(const std::vector<std::string>& cuvinte) {
    const Iesire r = Ruleaza(cuvinte);
    EXPECT_EQ(r.cod, 0) << r.err;
    return r.out;
  }

  // A minimal PE image holding `continut`, named `nume`, signed by `semnatar` (none: unsigned).
  std::string Pachet(const std::string& nume, const std::string& continut,
                     const suport::Semnatar* semnatar) {
    const std::string cale = pachete.sub(nume);
    if (semnatar == nullptr) {
      suport::ScrieFisierTest(cale, suport::ImaginePeMinima(continut));
    } else {
      const std::string brut = pachete.sub(nume + ".brut");
      suport::ScrieFisierTest(brut, suport::ImaginePeMinima(continut));
      suport::SemneazaPe(*semnatar, brut, cale);
    }
    return cale;
  }
  static const suport::Semnatar* Editor() { return &Comuna().editor; }
  // The publisher check that the tests' tool and client use.
  static platforma::Poate<void> VerificaEditorul(const std::string& cale) {
    return VerificaCuAutoritatea(cale, Comuna().ca.certificat());
  }
  static const suport::Semnatar* AltEditor() { return &Comuna().altEditor; }

  // The folder's manifest as the client reads it.
  actualizare::Manifest Manifestul() const {
    auto text = platforma::CitesteFisier(platforma::Alatura(dosar, "manifest.json"));
    EXPECT_TRUE(text);
    auto m = actualizare::CitesteManifest(text.value_or(""));
    EXPECT_TRUE(m) << (m ? "" : m.error().text());
    return m.value_or(actualizare::Manifest{});
  }
  // A fresh key pair; returns the public key printed by "chei".
  std::string Chei(const std::string& fisier) {
    std::string pub = Reuseste({"chei", fisier});
    if (!pub.empty()) pub.pop_back();
    return pub;
  }

  suport::DirectorTemporar d;
  suport::DirectorTemporar pachete;
  std::string dosar = d.sub("rudad-evorizo");
  platforma::Timp acum = platforma::Timp::DinUnix(1797325529, 0, 7200);
};

}  // namespace vidovurodore::publica::test
