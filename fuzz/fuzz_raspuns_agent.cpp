// The agent's two answers on its loopback port ("/api/health" and "/api/actualizare"): any body,
// read as the cycle and the guard read it, turned into the agent's activity and judged for
// idleness.
#include "actualizare/liber.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using namespace vidovurodore;
  const auto j = detaliu::JsonDinCorp(std::string(fuzz::Text(date, n)));
  if (!j) return 0;
  RaspunsActivitate activitate;
  if (detaliu::Decodeaza(*j, activitate)) {
    const actualizare::StareAgent s = detaliu::StareDin(activitate);
    const auto acum = platforma::Timp::DinUnix(1797325529, 0, 7200);
    const auto [liber, motiv] = actualizare::Liber(s, acum, acum.plus(-std::chrono::hours(1)));
    if (motiv.empty() || (liber && s.Ruleaza && s.Ocupat > 0)) fuzz::Defect();
  }
  RaspunsSanatate sanatate;
  (void)detaliu::Decodeaza(*j, sanatate);
  RaspunsActualizare actualizare;
  (void)detaliu::Decodeaza(*j, actualizare);
  return 0;
}
