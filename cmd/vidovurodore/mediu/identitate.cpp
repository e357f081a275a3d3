// The machine's identity for its places in the fleet.
#include "cmd/vidovurodore/mediu/identitate.h"

#include <array>
#include <cstdint>
#include <random>

#include "cmd/vidovurodore/os/identificator_masina.h"
#include "platforma/cripto.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore {

namespace {

bool EValoare(std::string_view t) {
  return t.size() == 32 && t.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string ValoareNoua() {
  std::random_device sursa;
  std::array<std::uint8_t, 16> octeti{};
  for (auto& o : octeti) o = static_cast<std::uint8_t>(sursa());
  return platforma::Hex(octeti);
}

}  // namespace

std::string IdentitateDin(const std::string& dir, const std::string& id, const std::string& nume,
                          bool pastreaza) {
  std::string cine = id;
  if (cine.empty()) {
    const std::string cale = platforma::Alatura(dir, kFisierIdentitate);
    const auto citit = platforma::CitesteFisier(cale);
    const std::string_view pastrat = citit ? platforma::Curata(*citit) : std::string_view();
    if (EValoare(pastrat)) {
      cine = std::string(pastrat);
    } else {
      cine = ValoareNoua();
      // Not kept (a folder that cannot be written): this cycle's place is its own all the same.
      if (pastreaza && platforma::CreeazaDirector(dir, platforma::kMod755)) {
        (void)platforma::ScrieAtomic(cale, cine + "\n", platforma::kMod644);
      }
    }
  }
  return cine + "\n" + nume;
}

std::string IdentitateaMasinii(const std::string& dir, bool pastreaza) {
  return IdentitateDin(dir, IdentificatorMasina(), NumeCalculator(), pastreaza);
}

}  // namespace vidovurodore
