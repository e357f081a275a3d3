// The log file writer and the start-up step that points the logger at it.
#include "cmd/vidovurodore/os/jurnal_fisier.h"

#include <memory>

#include "platforma/fisiere.h"

namespace vidovurodore {

platforma::Poate<std::size_t> jurnal::Write(std::string_view p) {
  std::lock_guard l(mu);
  // Tested only while a file is open, so the first line after start-up never
  // rotates and a line is never split between the two files.
  if (f && n + static_cast<std::int64_t>(p.size()) > kPlafonJurnal) {
    f.reset();
    platforma::StergeFisier(cale + ".1");
    (void)platforma::Redenumeste(cale, cale + ".1");  // a failure only delays the rotation
  }
  if (!f) {
    auto deschis = FisierAdaugare::Deschide(cale);
    if (!deschis) return p.size();  // logging never stops the program
    f = std::move(*deschis);
    n = f->marime();
  }
  auto scris = f->adauga(p);
  if (!scris) return scris;
  n += static_cast<std::int64_t>(*scris);
  return scris;
}

void jurnal::inchide() {
  std::lock_guard l(mu);
  f.reset();
}

std::function<void()> pornesteJurnalul(const std::string& dir) {
  if (!platforma::CreeazaDirector(dir, platforma::kMod755)) {
    return [] {};
  }
  auto j = std::make_shared<jurnal>(platforma::Alatura(dir, "vidovurodore.log"));
  platforma::SeteazaIesireaJurnalului(j);
  return [j] { j->inchide(); };
}

}  // namespace vidovurodore
