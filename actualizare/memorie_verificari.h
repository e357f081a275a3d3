// The service's memory of the packages it has checked: a later check of the same file against the
// same manifest entry gives the verdict without reading the file again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "actualizare/liber.h"
#include "actualizare/manifest.h"
#include "platforma/eroare.h"
#include "platforma/identitate_fisier.h"

namespace actualizare {

using platforma::Poate;

// Only successes are kept, each with the identity the file had before and after its full check;
// a file that is no longer exactly that one (another file under the name, another size, a write
// or a change since), another entry, or any failure means a full check. Kept in the service's
// memory only, for as long as the service runs.
//
// It stands in for re-reading the file only because no one but the system and Administrators may
// write the data folder: on Linux the change time gives away a write whose size and last-write
// time were put back, which only the kernel sets; on Windows whoever may write the file may set
// its change time too, so there it is the folder's rules alone that keep such a write out.
class MemorieVerificari {
 public:
  using VerificarePachet = std::function<Poate<void>(const std::string&, const Pachet&)>;

  // `poateRetine` is asked of the file at every check: false (the rules of its folder or of one
  // above let others write) forgets everything, and every check is then done in full and kept
  // nowhere. `verificaPachet` is the full size and SHA-256 check (tests count it).
  explicit MemorieVerificari(std::function<bool(const std::string& cale)> poateRetine,
                             VerificarePachet verificaPachet = actualizare::VerificaPachet);

  // VerificaPachet of `cale` against `p`.
  [[nodiscard]] Poate<void> VerificaPachet(const std::string& cale, const Pachet& p);
  // The publisher check `verifica` of `cale`, remembered only beside a remembered size and
  // SHA-256 check of the same file against the same `p`.
  [[nodiscard]] Poate<void> VerificaSemnatura(
      const std::string& cale, const Pachet& p,
      const std::function<Poate<void>(const std::string&)>& verifica);
  // `cale` was removed or replaced.
  void Uita(const std::string& cale);
  // How many files are remembered.
  std::size_t marime() const { return verdicte_.size(); }

 private:
  struct Verdict {
    platforma::IdentitateFisier id;
    std::int64_t octeti = 0;
    std::string sha256;
    bool semnatura = false;  // the publisher check passed too
  };
  // The verdict of `cale` when it holds for `p` and the file as it is now (`acum`).
  Verdict* valabil(const std::string& cale, const Pachet& p,
                   const Poate<platforma::IdentitateFisier>& acum);

  std::function<bool(const std::string& cale)> poateRetine_;
  VerificarePachet verificaPachet_;
  std::map<std::string, Verdict> verdicte_;
};

}  // namespace actualizare
