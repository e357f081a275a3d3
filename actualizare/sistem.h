// The boundary between the guard's install transaction and the machine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "actualizare/inregistrari.h"
#include "platforma/eroare.h"

namespace actualizare {

// What the guard's install transaction needs of the machine.
class Sistem {
 public:
  virtual ~Sistem() = default;
  [[nodiscard]] virtual Poate<Rulare> CeRuleaza() = 0;
  // The installer's exit code.
  [[nodiscard]] virtual Poate<std::int64_t> Instaleaza() = 0;
  [[nodiscard]] virtual Poate<void> Intoarce() = 0;
  [[nodiscard]] virtual Poate<void> OpresteAgentul(const Rulare& r) = 0;
  [[nodiscard]] virtual Poate<void> PastreazaVechiul() = 0;
  [[nodiscard]] virtual Poate<void> PornesteAgentul(const Rulare& r) = 0;
  [[nodiscard]] virtual Poate<Sanatate> SanatateaAgentului() = 0;
  [[nodiscard]] virtual Poate<void> VerificaPachetul() = 0;
};

}  // namespace actualizare
