// The service host: service mode, and the words that register, stop and remove the service.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/os/serviciu_activ.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "cmd/vidovurodore/serviciu/semnal.h"
#include "platforma/eroare.h"

namespace vidovurodore {

// Runs the cycle loop through `dep` until the service is told to stop.
[[nodiscard]] platforma::Poate<void> ruleazaServiciul(const std::string& dir,
                                                      const Dependinte& dep);
// "instaleaza", "opreste", "sterge" (the first word decides).
[[nodiscard]] platforma::Poate<void> instaleazaServiciul(const std::vector<std::string>& cuvinte);

// What the handler does with a stop: raise `stop`, give the loop at most `rabdare`
// to finish its cycle, and log the lines of the stop. While it waits, `progres` (when given) is
// called once a second. True when the loop ended in time. It reads no clock and waits by itself:
// `acum` is its clock, and `asteaptaGata` waits until a moment for the loop's end (true when the
// loop ended first).
bool opresteBucla(SemnalOprire& stop, std::chrono::milliseconds rabdare, const CeasBucla& acum,
                  const PauzaBucla& asteaptaGata, const std::function<void()>& progres = nullptr);
// The same on the monotonic clock, waiting for `gata`, which the loop raises when it ends.
bool opresteBucla(SemnalOprire& stop, SemnalOprire& gata, std::chrono::milliseconds rabdare,
                  const std::function<void()>& progres = nullptr);

}  // namespace vidovurodore
