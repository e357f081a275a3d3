// The window session host.
#include "actualizare/fereastra/gazda.h"

#include <memory>

#include "actualizare/fereastra/lacat_sesiune.h"
#include "actualizare/inregistrari.h"
#include "actualizare/stare.h"
#include "platforma/jurnal.h"

namespace actualizare::fereastra {

wingui::VedereActualizare Desen(const actualizare::VedereActualizare& v) {
  wingui::VedereActualizare w;
  w.Titlu = v.Titlu;
  w.Text = v.Text;
  w.Animatie = v.Animatie;
  w.Final = !v.Ton.empty();
  w.Ton = v.Ton == "atentie"  ? wingui::Tone::Atentie
          : v.Ton == "eroare" ? wingui::Tone::Eroare
                              : wingui::Tone::Reusit;
  w.Inchide = v.Inchide;
  return w;
}

wingui::FunctieVedere FunctiaVederii(std::string caleStare, std::string tinta,
                                     std::function<std::chrono::steady_clock::time_point()> ceas) {
  struct Stari {
    std::string caleStare;
    CeasFereastra ceas;
    std::string ultimulTitlu;
  };
  auto st = std::make_shared<Stari>(Stari{std::move(caleStare), CeasFereastra(tinta, ceas()), ""});
  return [st, ceas = std::move(ceas)] {
    // A copy that is missing, damaged or cannot be read is the empty state: progress by time.
    const Stare s = CitesteStarea(st->caleStare).value_or(Stare{});
    const auto v = st->ceas.Vedere(s, ceas());
    if (!v.Titlu.empty() && v.Titlu != st->ultimulTitlu) {
      st->ultimulTitlu = v.Titlu;
      platforma::Jurnal("[actualizare] fereastra arata: " + v.Titlu);
    }
    return Desen(v);
  };
}

void ArataCu(const std::string& tinta, const std::string& caleStare,
             const std::function<void(const wingui::FunctieVedere&)>& arata) {
  const LacatSesiune lacat = LacatSesiune::Ia();
  if (lacat.stare() == LacatSesiune::Stare::Indisponibil) return;
  if (lacat.stare() == LacatSesiune::Stare::Ocupat) {
    platforma::Jurnal("[actualizare] fereastra actualizarii spre " + tinta +
                      " e deja deschisa in sesiune");
    return;
  }
  platforma::Jurnal("[actualizare] deschid fereastra actualizarii spre " + tinta);
  arata(FunctiaVederii(caleStare, tinta, [] { return std::chrono::steady_clock::now(); }));
  platforma::Jurnal("[actualizare] fereastra actualizarii spre " + tinta + " s-a inchis");
}

}  // namespace actualizare::fereastra
