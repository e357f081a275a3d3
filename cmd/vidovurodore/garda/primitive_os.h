// The guard's primitives on this machine: the part every platform shares, and what each supplies.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actualizare/inregistrari.h"
#include "actualizare/primitive.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore {

using platforma::Durata;
using platforma::Poate;

inline constexpr Durata kLimitaInstalator = std::chrono::minutes(10);
inline constexpr Durata kLimitaVersiune = std::chrono::seconds(15);

// Where the primitives find things, and how long they wait; tests move the folders and shorten
// the limits.
struct OptiuniPrimitive {
  std::string dir;            // the data folder
  std::string caleVeche;      // the old package kept for a rollback; empty when there is none
  std::string folderProgram;  // the agent's program folder
  std::string executabil;     // the running executable; empty: asked of the system
  Durata limitaInstalator = kLimitaInstalator;
  Durata limitaVersiune = kLimitaVersiune;
  // The checks of the old package before it is kept for a rollback.
  Dependinte dependinte;
};

// The options of the real guard: the program folder of folderulProgramului.
OptiuniPrimitive optiuniPrimitive(const std::string& dir, const std::string& caleVeche);

// The operations that are the same on every platform, built on the platform functions below.
class primitiveComune : public actualizare::primitive {
 public:
  explicit primitiveComune(OptiuniPrimitive o) : o_(std::move(o)) {}

  [[nodiscard]] Poate<void> CereIesirea(
      const std::vector<actualizare::procesAgent>& procese) override;
  [[nodiscard]] Poate<void> DeschideFereastra(const std::string& unde,
                                              const std::string& tinta) override;
  [[nodiscard]] Poate<void> Intoarce() override;
  [[nodiscard]] Poate<void> PastreazaVechiul() override;
  [[nodiscard]] Poate<void> PornesteIn(const std::string& unde) override;
  [[nodiscard]] Poate<std::int64_t> RuleazaInstalatorul(const std::string& cale,
                                                        const actualizare::Rulare& r) override;
  std::string VersiuneaBinarului() override;

 protected:
  // Sets one named stop event (platform).
  [[nodiscard]] virtual Poate<void> semnaleazaEvenimentul(const std::string& nume) = 0;
  const OptiuniPrimitive& optiuni() const { return o_; }

 private:
  // The copy of the executable that this run's windows run from, made before the first.
  [[nodiscard]] Poate<std::string> copiaFerestrelor();

  OptiuniPrimitive o_;
  std::optional<std::string> copieFerestre_;
};

// This platform's primitives for the data folder `dir` and the old package `caleVeche`, checking
// the old package through `dep`.
std::unique_ptr<actualizare::primitive> primitiveOS(const std::string& dir,
                                                    const std::string& caleVeche,
                                                    const Dependinte& dep);
// The same with options of one's own.
std::unique_ptr<actualizare::primitive> primitiveOS(OptiuniPrimitive o);

// Runs an installer with "/S" and "/ACTUALIZARE" and waits at most `limita`; killed at the
// limit. The exit code; an error when it did not start, did not finish or could not be waited for.
[[nodiscard]] Poate<std::int64_t> ruleazaNSIS(const std::string& cale,
                                              Durata limita = kLimitaInstalator);

// Starts `exe` with `args` in session `unde` as that session's user, in the folder `dir`;
// does not wait for it.
[[nodiscard]] Poate<void> pornesteCaOmul(const std::string& unde, const std::string& exe,
                                         const std::vector<std::string>& args,
                                         const std::string& dir);

// The first line that `exe` prints when started with "--versiune"; empty on any failure.
std::string versiuneaBinaruluiOS(const std::string& exe, Durata limita = kLimitaVersiune);

// The first line of a program's output, trimmed, at most 40 bytes.
std::string primaLinie(std::string_view b);

// Whether an executable's file name is the agent's, without regard to case (simple case folding).
bool eNumeleAgentului(std::string_view nume);

// A session number: unsigned decimal of at most 32 bits.
[[nodiscard]] Poate<std::uint32_t> numarulSesiunii(const std::string& unde);

}  // namespace vidovurodore
