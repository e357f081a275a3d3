// The periodic loop of cycles.
#include "cmd/vidovurodore/serviciu/bucla.h"

#include "actualizare/memorie_verificari.h"
#include "cmd/vidovurodore/mediu/evenimente.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/os/drepturi.h"

namespace vidovurodore {

void buclaPe(const std::function<void()>& ciclu, std::chrono::steady_clock::duration perioada,
             const CeasBucla& acum, const PauzaBucla& asteaptaPana) {
  ciclu();
  const auto start = acum();
  auto urmatorul = start + perioada;
  while (!asteaptaPana(urmatorul)) {
    // The next tick is the first grid point after this one is taken.
    urmatorul = start + ((acum() - start) / perioada + 1) * perioada;
    ciclu();
  }
}

void buclaCu(const std::function<void()>& ciclu, SemnalOprire& stop,
             std::chrono::steady_clock::duration perioada) {
  buclaPe(
      ciclu, perioada, [] { return std::chrono::steady_clock::now(); },
      [&stop](MomentBucla pana) { return stop.asteaptaPana(pana); });
}

void bucla(const std::string& dir, const Dependinte& dep, SemnalOprire& stop) {
  // A verdict stands for re-reading a file only while nobody but the system and Administrators
  // may have written it: its folders' rules are asked at every check.
  actualizare::MemorieVerificari memorie(
      [](const std::string& cale) { return VerificaFisierul(cale).has_value(); });
  // What the update server asked (Retry-After) and the back-off of failed manifest downloads:
  // kept as long as the loop, forgotten by a restart.
  actualizare::RabdareServer rabdare;
  // Events for people: the service's start and stop, and what each cycle changes.
  const auto evenimente = jurnalEvenimenteOS("[vidovurodore]");
  evenimente->Scrie(evenimentServiciuPornit(dir));
  buclaCu([&] { ciclu(dir, dep, &memorie, &rabdare, evenimente.get()); }, stop,
          std::chrono::seconds(60));
  evenimente->Scrie(evenimentServiciuOprit());
}

}  // namespace vidovurodore
