// What the publisher-check tests share: a test authority per suite, signed PE files, and the
// platform's check with that authority trusted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platforma/eroare.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"
#include "vidovurodore/setari.h"

namespace vidovurodore::test {

// The platform's check trusting the authority in the PEM file `autoritate`. Linux: that authority
// alone. Windows: the system's check with the authority in the machine's Root store for the call.
[[nodiscard]] platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                                           const std::string& autoritate);

inline const std::string kEditor = setari::editor;
inline constexpr const char* kNeincredere = "Windows nu are încredere în semnătură: ";

class SemnaturaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    comun_ = std::make_unique<suport::DirectorTemporar>();
    autoritate_ = std::make_unique<suport::AutoritateTest>(comun_->sub("autoritate"),
                                                           "Autoritate de test vidovurodore");
  }
  static void TearDownTestSuite() {
    autoritate_.reset();
    comun_.reset();
  }

  static suport::AutoritateTest& autoritate() { return *autoritate_; }
  static suport::Subiect Editor() { return {kEditor, kEditor}; }

  // A minimal PE image named `nume` in this test's folder, unsigned.
  std::string Pe(const std::string& nume) {
    const std::string cale = dir.sub(nume);
    suport::ScrieFisierTest(cale, suport::ImaginePeMinima("pachet de test"));
    return cale;
  }
  // The same image signed with a certificate for `s` issued by `emitent`.
  std::string PeSemnat(const std::string& nume, const suport::Subiect& s,
                       suport::AutoritateTest& emitent = autoritate()) {
    const std::string nesemnat = Pe(nume + ".nesemnat");
    const std::string cale = dir.sub(nume);
    suport::SemneazaPe(emitent.Emite(s), nesemnat, cale);
    return cale;
  }
  platforma::Poate<void> Verifica(const std::string& cale) {
    return VerificaCuAutoritatea(cale, autoritate().certificat());
  }

  suport::DirectorTemporar dir;

 private:
  static inline std::unique_ptr<suport::DirectorTemporar> comun_;
  static inline std::unique_ptr<suport::AutoritateTest> autoritate_;
};

}  // namespace vidovurodore::test
