// The low-level operations the guard needs of the machine, and which stop events to set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actualizare/inregistrari.h"
#include "platforma/eroare.h"

namespace actualizare {

// An open handle to a process, owned by the platform that opened it; released with the last
// record that holds it.
class ManerProces {
 public:
  virtual ~ManerProces() = default;
};

// One running agent process.
struct procesAgent {
  std::int64_t PID = 0;
  std::string Unde;  // the session number in decimal; empty for session 0
  std::shared_ptr<ManerProces> h;
};

// What the guard's system adapter needs of the operating system.
class primitive {
 public:
  virtual ~primitive() = default;
  // Whether the updater's own service is running now.
  virtual bool VidovurodoreulRuleaza() = 0;
  // No error when at least one stop request reached the agent.
  [[nodiscard]] virtual Poate<void> CereIesirea(const std::vector<procesAgent>& procese) = 0;
  [[nodiscard]] virtual Poate<void> DeschideFereastra(const std::string& unde,
                                                      const std::string& tinta) = 0;
  // Runs the old package's installer; an error unless it exited with 0.
  [[nodiscard]] virtual Poate<void> Intoarce() = 0;
  [[nodiscard]] virtual Poate<void> Omoara(const procesAgent& p) = 0;
  // No error when the old package is usable, or when there is none.
  [[nodiscard]] virtual Poate<void> PastreazaVechiul() = 0;
  [[nodiscard]] virtual Poate<void> PornesteIn(const std::string& unde) = 0;
  [[nodiscard]] virtual Poate<std::vector<procesAgent>> ProceseleAgentului() = 0;
  // The installer's exit code; an error when it did not run or did not finish in time.
  [[nodiscard]] virtual Poate<std::int64_t> RuleazaInstalatorul(const std::string& cale,
                                                                const Rulare& r) = 0;
  virtual bool Traieste(const procesAgent& p) = 0;
  // The version the agent's executable prints; empty when it gives none.
  virtual std::string VersiuneaBinarului() = 0;
};

inline constexpr char kEvenimentOprireGlobal[] = "Global\\TolvaneVadedarOprire";

// "Global\TolvaneVadedarOprire-<sesiune>".
std::string EvenimentOprireSesiune(const std::string& sesiune);

// Each distinct non-empty session's event in order of first appearance, then the global one.
std::vector<std::string> EvenimenteDeSemnalat(const std::vector<std::string>& sesiuni);

// Sets every event of EvenimenteDeSemnalat through `semnaleaza`. The request counts as sent when
// one event was set; otherwise the failures, each "<event>: <cause>", joined by line breaks.
[[nodiscard]] Poate<void> SemnaleazaOprirea(
    const std::vector<std::string>& sesiuni,
    const std::function<Poate<void>(const std::string&)>& semnaleaza);

}  // namespace actualizare
