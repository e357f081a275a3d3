// The state file reader: any bytes as "stare.json". What it accepts is written back and read
// again to the same record, and the retry policy runs on it.
#include "actualizare/stare.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using namespace actualizare;
  const auto s = ParseazaStarea(fuzz::Text(date, n));
  if (!s) return 0;
  const auto inapoi = ParseazaStarea(SerializeazaStarea(*s));
  if (!inapoi || !(*inapoi == *s)) fuzz::Defect();
  const Timp acum = Timp::DinUnix(1797325529);
  (void)s->PoateIncerca(s->Tinta, acum);
  Stare copie = *s;
  copie.NoteazaEsec(s->Tinta, acum);
  return 0;
}
