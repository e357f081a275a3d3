// The boundary between the update cycle and the machine: what one cycle needs of it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "actualizare/inregistrari.h"
#include "platforma/eroare.h"

namespace actualizare {

// What one update cycle needs of the machine.
class Mediu {
 public:
  virtual ~Mediu() = default;
  // The package into `dest`, created or emptied first. After an error what `dest` holds is a
  // beginning of the package, kept for a later attempt, unless the error is of kind
  // Fel::Scriere (the file itself could not be written).
  [[nodiscard]] virtual Poate<void> Descarca(const Pachet& p, const std::string& dest) = 0;
  // The rest of the package into `dest`, which holds its first `de` bytes: true when the rest
  // was appended, false when `dest` was written again from the start (the server sent the
  // whole package, or something that does not continue the file). Without a way to ask for a
  // range, the whole package.
  [[nodiscard]] virtual Poate<bool> DescarcaDeLa(const Pachet& p, const std::string& dest,
                                                 std::int64_t de) {
    (void)de;
    if (auto r = Descarca(p, dest); !r) return platforma::Esec(r.error());
    return false;
  }
  [[nodiscard]] virtual Poate<ManifestDescarcat> DescarcaManifest() = 0;
  [[nodiscard]] virtual Poate<void> PornesteGarda(const std::string& tinta, const std::string& cale,
                                                  const std::string& caleVeche) = 0;
  virtual std::string Sistem() = 0;
  virtual StareAgent StareAgentului() = 0;
  // (requested version, channel), each empty when not set or when the agent is silent.
  virtual std::pair<std::string, std::string> TintaBrokerului() = 0;
  [[nodiscard]] virtual Poate<void> VerificaSemnaturaSistemului(const std::string& cale) = 0;
  // The machine's own identifier, from which its places in the fleet are drawn; empty when it
  // cannot be read (the machine then stands last).
  virtual std::string IdentificatorulMasinii() { return ""; }
};

}  // namespace actualizare
