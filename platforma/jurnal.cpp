// The process-wide logger.
#include "platforma/jurnal.h"

#include <cstdio>
#include <mutex>

#include "platforma/timp.h"

namespace platforma {

namespace {

// The one piece of process-wide mutable state the logger needs: where lines go.
struct Logger {
  std::mutex mu;
  std::shared_ptr<IesireJurnal> iesire;
};

Logger& Global() {
  static Logger l;
  return l;
}

}  // namespace

std::string LinieDeJurnal(std::string_view mesaj, const Timp& acum) {
  std::string linie = acum.dataSiOra();
  linie += ' ';
  linie += mesaj;
  if (linie.back() != '\n') linie += '\n';
  return linie;
}

void Jurnal(std::string_view mesaj) {
  const std::string linie = LinieDeJurnal(mesaj, Timp::Acum());
  std::shared_ptr<IesireJurnal> iesire;
  {
    std::lock_guard l(Global().mu);
    iesire = Global().iesire;
  }
  if (iesire) {
    iesire->scrie(linie);
  } else {
    std::fwrite(linie.data(), 1, linie.size(), stderr);
  }
}

std::shared_ptr<IesireJurnal> SeteazaIesireaJurnalului(std::shared_ptr<IesireJurnal> iesire) {
  std::lock_guard l(Global().mu);
  std::swap(Global().iesire, iesire);
  return iesire;
}

}  // namespace platforma
