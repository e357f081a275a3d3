// The guard's install transaction, its health wait, and the recording of its outcome.
#include "actualizare/garda.h"

#include <chrono>
#include <cstdint>

#include "actualizare/sistem.h"
#include "actualizare/stare.h"

namespace actualizare {
namespace {

using namespace std::chrono_literals;

constexpr Durata kTermenSanatate = 3min;
constexpr Durata kPauzaSanatate = 5s;
// A longer gap between two polls means the machine slept; that time is not counted.
constexpr Durata kPragSomn = 60s;
// The installer found the agent hung in its driver and changed nothing.
constexpr std::int64_t kCodAgatat = 2;

constexpr char kNimicSchimbat[] =
    "; nimic nu s-a schimbat, reîncerc după repornirea calculatorului";
constexpr char kNuRaspunde[] = "agentul nu răspunde";

}  // namespace

bool acelasiAgent(const std::string& servea, const std::string& raspunde) {
  return servea.empty() || raspunde.empty() || servea == raspunde;
}

std::pair<bool, std::string> asteaptaSanatate(Sistem& s, const std::string& tinta, const Rulare& r,
                                              const Ceas& acum, const Pauza& asteapta) {
  Timp termen = acum().plus(kTermenSanatate);
  Timp pasLa = acum();
  for (;;) {
    std::string ultima = kNuRaspunde;
    const Poate<Sanatate> h = s.SanatateaAgentului();
    if (!h) {
      ultima = h.error().text();
    } else if (h->Versiune.empty()) {
      // Nothing answered: the reason stays as it is.
    } else if (!tinta.empty() && h->Versiune != tinta) {
      ultima = "răspunde versiunea " + h->Versiune;
    } else if (!r.TunelConectat || h->TunelConectat || !acelasiAgent(r.Servea, h->Sesiune)) {
      // A tunnel is owed only by the same agent that had one before.
      return {true, ""};
    } else {
      ultima = "tunelul spre broker nu s-a reconectat";
    }

    const Durata pas = acum().minus(pasLa);
    if (pas > kPragSomn) termen = termen.plus(pas - kPauzaSanatate);
    pasLa = acum();
    if (!acum().inainte(termen)) {
      return {false, "versiunea nouă nu a răspuns corect în 3 minute (" + ultima + ")"};
    }
    asteapta(kPauzaSanatate);
  }
}

Rezultat RuleazaGarda(Sistem& s, const std::string& tinta, const Ceas& acum,
                      const Pauza& asteapta) {
  if (const Poate<void> v = s.VerificaPachetul(); !v) {
    return {faza::kRefuzat,
            "pachetul nu mai trece verificarea înainte de rulare: " + v.error().text()};
  }
  const Poate<Rulare> gasita = s.CeRuleaza();
  if (!gasita) {
    return {faza::kBlocat, "nu s-a putut afla unde rulează agentul: " + gasita.error().text()};
  }
  const Rulare& r = *gasita;

  // A failed restart changes nothing about the outcome; the adapter logs it.
  const auto reporneste = [&] {
    if (r.AgentPornit) (void)s.PornesteAgentul(r);
  };

  if (r.AgentPornit) {
    // Not restarted here: some copies may still run, and the reason asks for a reboot.
    if (const Poate<void> o = s.OpresteAgentul(r); !o) {
      return {faza::kBlocat, "agentul nu s-a închis (" + o.error().text() + ")" + kNimicSchimbat};
    }
  }
  if (const Poate<void> p = s.PastreazaVechiul(); !p) {
    reporneste();
    return {faza::kBlocat, "copia pentru întoarcere nu s-a putut face: " + p.error().text()};
  }

  std::string motiv;
  const Poate<std::int64_t> cod = s.Instaleaza();
  if (cod && *cod == kCodAgatat) {
    reporneste();
    return {faza::kBlocat, std::string("instalatorul a găsit agentul agățat în driver (codul 2)") +
                               kNimicSchimbat};
  }
  if (!cod) {
    motiv = "instalatorul nu a rulat: " + cod.error().text();
  } else if (*cod != 0) {
    motiv = "instalatorul a ieșit cu codul " + std::to_string(*cod);
  } else {
    reporneste();
    auto [sanatos, deCe] = asteaptaSanatate(s, tinta, r, acum, asteapta);
    if (sanatos) return {faza::kReusit, ""};
    motiv = std::move(deCe);
  }

  if (const Poate<void> i = s.Intoarce(); !i) {
    return {faza::kEsuat, motiv + "; întoarcerea la versiunea veche a eșuat: " + i.error().text()};
  }
  reporneste();
  // Any version will do for the old one; why it failed adds nothing to the new version's reason.
  if (asteaptaSanatate(s, "", r, acum, asteapta).first) return {faza::kRevenit, motiv};
  return {faza::kEsuat, motiv + "; nici versiunea veche nu răspunde"};
}

Poate<void> IncheieGarda(const std::string& caleStare, const std::string& tinta, const Rezultat& r,
                         const Timp& acum) {
  Poate<Stare> citita = CitesteStarea(caleStare);
  if (!citita) return std::unexpected(citita.error());
  Stare s = std::move(*citita);

  s.Tinta = tinta;
  s.Faza = r.Faza;
  s.Motiv = r.Motiv;
  s.FelEsec = r.FelEsec;
  s.La = acum;
  if (r.Faza == faza::kReusit) {
    s.Instalata = tinta;
    s.AsteaptaDeLa = Timp{};
    s.Incercari.erase(tinta);
    s.EsecLa.erase(tinta);
    s.BlocatLa.erase(tinta);
  } else if (r.Faza == faza::kBlocat) {
    s.BlocatLa[tinta] = acum;
  } else if (r.Faza == faza::kEsuat || r.Faza == faza::kRefuzat || r.Faza == faza::kRevenit) {
    s.NoteazaEsec(tinta, acum);
  }
  return ScrieStarea(caleStare, s);
}

}  // namespace actualizare
