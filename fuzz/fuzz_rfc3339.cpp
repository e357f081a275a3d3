// RFC 3339 reading (state file times, the manifest's "emis_la") and instants from any 64-bit
// Unix count (the agent's "ultima_cerere_la"): what is read writes back to the same instant.
#include <cstring>

#include "fuzz/bucati.h"
#include "platforma/timp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using platforma::Timp;
  if (const auto t = platforma::CitesteRfc3339(fuzz::Text(date, n))) {
    const auto inapoi = platforma::CitesteRfc3339(t->rfc3339());
    if (!inapoi || !(*inapoi == *t)) fuzz::Defect();
    (void)t->dataSiOra();
  }
  if (n >= 16) {
    std::int64_t sec;
    std::int32_t ns, decalaj;
    std::memcpy(&sec, date, 8);
    std::memcpy(&ns, date + 8, 4);
    std::memcpy(&decalaj, date + 12, 4);
    ns = ns < 0 ? -(ns % 1000000000) : ns % 1000000000;
    decalaj %= 24 * 3600;
    const Timp t = Timp::DinUnix(sec, ns, decalaj);
    const Timp acum = Timp::DinUnix(1797325529);
    (void)acum.minus(t);
    (void)t.minus(acum);
    (void)t.plus(std::chrono::nanoseconds(sec));
    (void)t.rfc3339();
    (void)platforma::DecalajLocal(sec);
  }
  return 0;
}
