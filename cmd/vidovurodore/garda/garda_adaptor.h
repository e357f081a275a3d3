// The guard's system adapter: the order and timing of the work on the agent, over the primitives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actualizare/evenimente.h"
#include "actualizare/garda.h"
#include "actualizare/inregistrari.h"
#include "actualizare/primitive.h"
#include "actualizare/sistem.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore {

using actualizare::Rulare;
using actualizare::Sanatate;
using platforma::Durata;
using platforma::Poate;

// One health query of the agent's local API: (answer, answered).
using InterogareSanatate = std::function<std::pair<Sanatate, bool>()>;
// The re-verification of the new package.
using Verificare = std::function<Poate<void>()>;

// The guard's Sistem: opens the progress windows, asks the agent to exit, waits, forces, starts
// it again session by session and judges health; every operating-system call goes through `p`.
class gardaSistem final : public actualizare::Sistem {
 public:
  gardaSistem(std::string tinta, std::string cale, std::unique_ptr<actualizare::primitive> p,
              Verificare verifica, InterogareSanatate sanatate, actualizare::Ceas acum,
              actualizare::Pauza asteapta);

  [[nodiscard]] Poate<Rulare> CeRuleaza() override;
  [[nodiscard]] Poate<std::int64_t> Instaleaza() override;
  [[nodiscard]] Poate<void> Intoarce() override;
  [[nodiscard]] Poate<void> OpresteAgentul(const Rulare& r) override;
  [[nodiscard]] Poate<void> PastreazaVechiul() override;
  [[nodiscard]] Poate<void> PornesteAgentul(const Rulare& r) override;
  [[nodiscard]] Poate<Sanatate> SanatateaAgentului() override;
  [[nodiscard]] Poate<void> VerificaPachetul() override;

 private:
  // Exit on request within 30 s, else termination and 10 s more.
  [[nodiscard]] Poate<void> opreste(const std::vector<actualizare::procesAgent>& procese);
  // True when `gata` holds before `termen` has passed; asked again every `pas`.
  bool asteaptaPana(const std::function<bool()>& gata, Durata termen, Durata pas);
  // True when every process has exited before `termen` has passed.
  bool asteaptaIesirea(const std::vector<actualizare::procesAgent>& procese, Durata termen);
  // True when the local API answers within 60 s.
  bool asteaptaSaAsculte();

  std::string tinta_;
  std::string cale_;
  std::unique_ptr<actualizare::primitive> p_;
  Verificare verifica_;
  InterogareSanatate sanatate_;
  actualizare::Ceas acum_;
  actualizare::Pauza asteapta_;
  Rulare rulare_;
  std::vector<actualizare::procesAgent> procese_;
};

// A gardaSistem over `p` that re-verifies against the data folder `dir` through `dep`, asks the
// agent's real local API at `dep`'s address, and runs on the real clock.
std::unique_ptr<gardaSistem> gardaNoua(const std::string& dir, const std::string& tinta,
                                       const std::string& cale,
                                       std::unique_ptr<actualizare::primitive> p,
                                       const Dependinte& dep);

// The guard's Sistem over this platform's primitives.
std::unique_ptr<actualizare::Sistem> sistemGardaOS(const std::string& dir, const std::string& tinta,
                                                   const std::string& cale,
                                                   const std::string& caleVeche,
                                                   const Dependinte& dep);

// The "garda" role of the executable: the data folder's rules set, the places of the packages and
// the executable checked, then one guard transaction (actualizare::RuleazaGarda) on this machine
// for `tinta`, the new package and the old one (empty: none), its outcome written to the state.
void ruleazaRolulGarda(const std::string& dir, const std::string& tinta, const std::string& cale,
                       const std::string& caleVeche, const Dependinte& dep);

// ruleazaRolulGarda with the system built by `construieste` and the given clock and pause. When
// `locuri` is given and fails, the run is "blocat" with its reason and nothing is built. What the
// outcome changes in the state goes to `evenimente`, when given.
void ruleazaRolulGardaCu(const std::string& dir, const std::string& tinta, const std::string& cale,
                         const std::string& caleVeche,
                         const std::function<std::unique_ptr<actualizare::Sistem>()>& construieste,
                         const actualizare::Ceas& acum, const actualizare::Pauza& asteapta,
                         const std::function<Poate<void>()>& locuri = {},
                         actualizare::JurnalEvenimente* evenimente = nullptr);

}  // namespace vidovurodore
