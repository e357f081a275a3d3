// The events that people act on: one per change of the state, with stable IDs, and the seam
// through which the service and the guard send them to the system's log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actualizare/stare.h"

namespace actualizare {

enum class TipEveniment { Informatie, Avertisment, Eroare };

// Stable IDs: the system's log, its message table and the README's table use these numbers.
namespace eveniment {
inline constexpr std::uint32_t kServiciuPornit = 1;
inline constexpr std::uint32_t kServiciuOprit = 2;
inline constexpr std::uint32_t kReusit = 100;
inline constexpr std::uint32_t kRevenit = 101;
inline constexpr std::uint32_t kEsuat = 102;
inline constexpr std::uint32_t kBlocat = 103;
inline constexpr std::uint32_t kPachetRefuzat = 104;
inline constexpr std::uint32_t kManifestRefuzat = 105;
inline constexpr std::uint32_t kFolderRefuzat = 106;
inline constexpr std::uint32_t kAbandonata = 107;
// Every ID, for the tests of the message table.
inline constexpr std::uint32_t kToate[] = {
    kServiciuPornit, kServiciuOprit, kReusit,          kRevenit,       kEsuat,
    kBlocat,         kPachetRefuzat, kManifestRefuzat, kFolderRefuzat, kAbandonata};
}  // namespace eveniment

struct Eveniment {
  std::uint32_t Id = 0;
  TipEveniment Tip = TipEveniment::Informatie;
  std::string Text;  // Romanian, the state's reason
  bool operator==(const Eveniment&) const = default;
};

// What changed from `vechi` to `noua` that a person would act on; nothing when the same outcome is
// written again (a cycle that finds the same refusal every minute reports it once).
std::vector<Eveniment> EvenimenteDin(const Stare& vechi, const Stare& noua);

// Where events go: the Windows Event Log, syslog, or a test's recorder. Writing never fails
// towards the caller and never waits for long; a writer that cannot write logs that once.
class JurnalEvenimente {
 public:
  virtual ~JurnalEvenimente() = default;
  virtual void Scrie(const Eveniment& e) = 0;
};

// Reads the state file `caleStare` before and after `pas` and writes what changed to `jurnal`
// (none: `pas` alone). A state that cannot be read on either side reports nothing.
void CuEvenimente(JurnalEvenimente* jurnal, const std::string& caleStare,
                  const std::function<void()>& pas);

}  // namespace actualizare
