// What the progress window shows and when it closes, from the update state and the window's clock.
#include "actualizare/vedere.h"

#include <utility>

namespace actualizare {
namespace {

using namespace std::chrono_literals;

constexpr Durata kViataFerestrei = 360s;
constexpr Durata kPragSomn = 60s;

constexpr char kAmanat[] = "Actualizarea s-a amânat";
constexpr char kNereusit[] = "Actualizarea nu a reușit";
constexpr char kReincerc[] = "; reîncerc mai târziu. Vadedara merge ca înainte.";

VedereActualizare Finala(std::string titlu, std::string text, std::string ton, Durata ramane) {
  return {.Titlu = std::move(titlu),
          .Text = std::move(text),
          .Animatie = false,
          .Ton = std::move(ton),
          .RamaneInca = ramane,
          .Inchide = false};
}

}  // namespace

VedereActualizare VedereaActualizarii(const Stare& s, const std::string& tinta, Durata deCand) {
  if (deCand >= kViataFerestrei) {
    VedereActualizare inchide;
    inchide.Inchide = true;
    return inchide;
  }
  if (s.Tinta == tinta) {
    if (s.Faza == faza::kReusit) {
      return Finala("Tolvane Zaruvid s-a actualizat", "Rulează acum versiunea " + tinta + ".",
                    "reusit", 6s);
    }
    if (s.Faza == faza::kBlocat || s.Faza == faza::kRefuzat) {
      return Finala(kAmanat, "Rămâne versiunea " + s.Instalata + kReincerc, "atentie", 10s);
    }
    if (s.Faza == faza::kRevenit) {
      return Finala(kNereusit, "A rămas versiunea " + s.Instalata + kReincerc, "atentie", 10s);
    }
    if (s.Faza == faza::kEsuat) {
      return Finala(kNereusit,
                    "Dacă bara Tolvane Zaruvid nu apare în câteva minute, pornește-o din meniul "
                    "Start.",
                    "eroare", 20s);
    }
  }
  return {.Titlu = "Tolvane Zaruvid se actualizează",
          .Text = "Instalez versiunea " + tinta +
                  ". Bara revine singură în aproximativ un minut; nu e nevoie să faci nimic.",
          .Animatie = true,
          .Ton = "",
          .RamaneInca = Durata::zero(),
          .Inchide = false};
}

CeasFereastra::CeasFereastra(std::string tinta, Moment deschisa)
    : Tinta(std::move(tinta)), Deschisa(deschisa) {}

VedereActualizare CeasFereastra::Vedere(const Stare& s, Moment acum) {
  const Moment nesetat{};
  if (ultima_ != nesetat) {
    const auto somn = acum - ultima_;
    // Time the machine slept counts neither towards the window's life nor the result's display.
    if (somn > kPragSomn) {
      Deschisa += somn;
      if (rezultat_ != nesetat) rezultat_ += somn;
    }
  }
  ultima_ = acum;

  VedereActualizare v =
      VedereaActualizarii(s, Tinta, std::chrono::duration_cast<Durata>(acum - Deschisa));
  if (v.Inchide || v.RamaneInca == Durata::zero()) return v;
  // Counted from the first final view, whatever the state shows afterwards.
  if (rezultat_ == nesetat) rezultat_ = acum;
  if (acum - rezultat_ >= v.RamaneInca) v.Inchide = true;
  return v;
}

}  // namespace actualizare
