// The operator's report: the verdict's rules and the two forms of the report.
#include "actualizare/raport.h"

#include <chrono>

#include "actualizare/ciclu.h"
#include "platforma/json.h"

namespace actualizare {

using namespace std::chrono_literals;

namespace {

std::string Ore(platforma::Durata d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::hours>(d).count());
}

Judecata CereOm(std::string deCe, std::string ceFaci) {
  return {Verdict::CereOm, std::move(deCe), std::move(ceFaci)};
}

std::string DeCeTinta(const Stare& s) {
  if (s.Tinta.empty()) return "";
  return s.Tinta == s.TintaCeruta ? "cerută de broker" : "versiunea canalului agentului";
}

std::string Moment(const Timp& t) {
  return t.zero() ? "niciodată" : t.dataSiOra();
}

std::string TextRetinere(const Retinere& r) {
  return r.Versiune + (r.Abandonata ? " abandonată" : " reținută până la " + Moment(r.Pana)) +
         " (" + r.Motiv + ")";
}

// The guard's last outcome as far as the state still shows it.
std::string UltimaGarda(const Stare& s) {
  const bool aGarzii =
      s.Faza == faza::kReusit || s.Faza == faza::kEsuat || s.Faza == faza::kRevenit ||
      (s.Faza == faza::kBlocat && s.BlocatLa.contains(s.Tinta) && s.BlocatLa.at(s.Tinta) == s.La) ||
      (s.Faza == faza::kRefuzat && s.EsecLa.contains(s.Tinta) && s.EsecLa.at(s.Tinta) == s.La);
  if (aGarzii) {
    return s.Tinta + ": " + s.Faza + (s.Motiv.empty() ? "" : " (" + s.Motiv + ")") + ", la " +
           Moment(s.La);
  }
  // Otherwise the latest failure or block it left behind.
  std::string ultima;
  Timp cand;
  for (const auto& [d, ce] : {std::pair{&s.EsecLa, "eșec"}, std::pair{&s.BlocatLa, "blocată"}}) {
    for (const auto& [v, t] : *d) {
      if (t.dupa(cand)) {
        cand = t;
        ultima = v + ": " + ce + ", la " + Moment(t);
      }
    }
  }
  return ultima.empty() ? "niciuna în stare" : ultima;
}

}  // namespace

bool ManifestRefuzat(const Stare& s) {
  return s.FelEsec == fel_esec::kManifestRefuzat;
}

bool GardaFaraLoc(const Stare& s) {
  return s.FelEsec == fel_esec::kGardaNepornita || s.FelEsec == fel_esec::kGardaFaraLoc;
}

int CodDeIesire(Verdict v) {
  switch (v) {
    case Verdict::LaZi:
      return 0;
    case Verdict::CereOm:
      return 1;
    case Verdict::Lucreaza:
      return 3;
  }
  return 1;
}

const char* NumeVerdict(Verdict v) {
  switch (v) {
    case Verdict::LaZi:
      return "la-zi";
    case Verdict::CereOm:
      return "cere-om";
    case Verdict::Lucreaza:
      return "lucreaza";
  }
  return "cere-om";
}

std::string FazaInCuvinte(const std::string& f) {
  if (f.empty()) return "nimic în lucru";
  if (f == faza::kDescarca) return "descarcă pachetul";
  if (f == faza::kRefuzat) return "pachetul a fost refuzat";
  if (f == faza::kAsteaptaLiber) return "așteaptă ca agentul să fie liber";
  if (f == faza::kInstaleaza) return "garda instalează";
  if (f == faza::kBlocat) return "instalarea e blocată";
  if (f == faza::kReusit) return "instalată cu succes";
  if (f == faza::kEsuat) return "instalarea a eșuat și versiunea veche nu a revenit";
  if (f == faza::kRevenit) return "instalarea a eșuat și versiunea veche a revenit";
  return f;
}

Judecata Judeca(const Stare& s, const Situatie& sit, const Timp& acum) {
  if (sit.eroareStare) {
    return CereOm(sit.eroareStare->text(),
                  "puneți la loc starea dintr-o copie bună sau ștergeți " + sit.sursa +
                      " (ciclul următor pornește de la zero, fără istoricul reîncercărilor)");
  }
  if (!sit.serviciuRuleaza) {
    return CereOm(sit.serviciuInregistrat ? "serviciul e înregistrat, dar nu rulează"
                                          : "serviciul nu e înregistrat",
                  "porniți serviciul: ca Administrator, vidovurodore instaleaza");
  }
  if (s.La.zero()) return {Verdict::Lucreaza, "niciun ciclu încheiat încă", ""};
  if (s.ManifestLa.zero() || acum.minus(s.ManifestLa) >= 24h) {
    return CereOm("niciun manifest descărcat " +
                      (s.ManifestLa.zero() ? std::string("până acum")
                                           : "de " + Ore(acum.minus(s.ManifestLa)) + " de ore") +
                      (s.Motiv.empty() ? "" : ": " + s.Motiv),
                  "lăsați mașina să ajungă la serverul de actualizări (proxy, firewall, DNS)");
  }
  if (ManifestRefuzat(s)) {
    return CereOm("manifestul de pe server e refuzat: " + s.Motiv,
                  "publicați un manifest semnat cu o cheie a programului, cu un seq mai mare");
  }
  if (s.Faza == faza::kRefuzat) {
    return CereOm(s.Motiv, "publicați din nou pachetul versiunii " + s.Tinta +
                               " (mărime, SHA-256 și semnătura editorului) sub un manifest cu "
                               "seq nou");
  }
  if (s.Faza == faza::kEsuat) {
    return CereOm(s.Motiv, "agentul poate să nu meargă: reinstalați-l pe mașină");
  }
  if (GardaFaraLoc(s)) {
    return CereOm(s.Motiv,
                  "puneți în ordine folderul numit: doar sistemul și Administratorii pot scrie "
                  "acolo, și nu ține nimic străin");
  }
  for (const Retinere& r : s.Retineri(acum)) {
    if (r.Versiune == s.Tinta && r.Abandonata) {
      return CereOm(r.Motiv, "publicați o versiune mai nouă decât " + s.Tinta);
    }
  }
  if (!s.TintaLipsa.empty()) {
    return CereOm("brokerul cere " + s.TintaLipsa + ", care nu e în manifest",
                  "publicați versiunea " + s.TintaLipsa + " sau schimbați cererea brokerului");
  }
  if (!s.Tinta.empty() && !(s.Faza == faza::kReusit && s.Tinta == s.Instalata)) {
    std::string deCe = "spre " + s.Tinta + ": " + FazaInCuvinte(s.Faza);
    if (!s.Motiv.empty()) deCe += " (" + s.Motiv + ")";
    for (const Retinere& r : s.Retineri(acum)) {
      if (r.Versiune == s.Tinta) deCe += "; reîncerc după " + Moment(r.Pana);
    }
    return {Verdict::Lucreaza, deCe, ""};
  }
  if (s.Instalata.empty()) {
    return CereOm("versiunea instalată nu se cunoaște: agentul nu a răspuns niciodată",
                  "porniți agentul (nubrisk-tray.exe) într-o sesiune de utilizator");
  }
  return {Verdict::LaZi, "versiunea " + s.Instalata + (s.Motiv.empty() ? "" : "; " + s.Motiv), ""};
}

std::string TextRaport(const Stare& s, const Situatie& sit, const Timp& acum) {
  std::string t = "starea: " + sit.sursa +
                  (sit.dinCopie ? " (copia ferestrelor: stare.json nu se poate citi de acest "
                                  "utilizator)"
                                : "") +
                  "\n";
  if (!sit.eroareStare) {
    t += "versiunea instalată: " + (s.Instalata.empty() ? "necunoscută" : s.Instalata) + "\n";
    t += "ținta: " + (s.Tinta.empty() ? "niciuna" : s.Tinta + " (" + DeCeTinta(s) + ")") + "\n";
    t += "faza: " + FazaInCuvinte(s.Faza) + (s.Motiv.empty() ? "" : "; motiv: " + s.Motiv);
    if (s.Faza == faza::kAsteaptaLiber && !s.AsteaptaDeLa.zero()) {
      t += "; așteaptă din " + Moment(s.AsteaptaDeLa);
    }
    t += "; ultima scriere: " + Moment(s.La) + "\n";
    t += "ultimul manifest: " + Moment(s.ManifestLa) +
         (s.SeqMaxim ? ", seq " + std::to_string(s.SeqMaxim) : std::string()) + "; următorul: " +
         (UrmatorulManifest(s).dupa(acum) ? Moment(UrmatorulManifest(s))
                                          : std::string("la ciclul următor")) +
         "\n";
    const auto retineri = s.Retineri(acum);
    t += "versiuni reținute:";
    if (retineri.empty()) t += " niciuna";
    for (std::size_t i = 0; i < retineri.size(); ++i) {
      t += (i ? "; " : " ") + TextRetinere(retineri[i]);
    }
    t += "\nultima gardă: " + UltimaGarda(s) + "\n";
  }
  t += std::string("serviciul: ") + (sit.serviciuInregistrat ? "înregistrat" : "neînregistrat") +
       ", " + (sit.serviciuRuleaza ? "rulează" : "nu rulează") + "\n";
  const Judecata j = Judeca(s, sit, acum);
  switch (j.verdict) {
    case Verdict::LaZi:
      t += "verdict: la zi (" + j.deCe + ")\n";
      break;
    case Verdict::Lucreaza:
      t += "verdict: în lucru (" + j.deCe + ")\n";
      break;
    case Verdict::CereOm:
      t += "verdict: cere un om (" + j.deCe + ")\nde făcut: " + j.ceFaci + "\n";
      break;
  }
  return t;
}

std::string JsonRaport(const Stare& s, const Situatie& sit, const Timp& acum) {
  using platforma::JsonOrdonat;
  JsonOrdonat o =
      sit.eroareStare ? JsonOrdonat::object() : JsonOrdonat::parse(SerializeazaStarea(s));
  const Judecata j = Judeca(s, sit, acum);
  o["verdict"] = NumeVerdict(j.verdict);
  o["cod"] = CodDeIesire(j.verdict);
  o["de_ce"] = j.deCe;
  o["ce_faci"] = j.ceFaci;
  if (!sit.eroareStare) {
    o["manifest_urmator"] = UrmatorulManifest(s).rfc3339();
    JsonOrdonat retineri = JsonOrdonat::array();
    for (const Retinere& r : s.Retineri(acum)) {
      JsonOrdonat h = {{"versiune", r.Versiune}, {"abandonata", r.Abandonata}};
      if (!r.Abandonata) h["pana"] = r.Pana.rfc3339();
      h["motiv"] = r.Motiv;
      retineri.push_back(std::move(h));
    }
    o["retineri"] = std::move(retineri);
  }
  o["serviciu"] = {{"inregistrat", sit.serviciuInregistrat}, {"ruleaza", sit.serviciuRuleaza}};
  o["sursa"] = sit.sursa;
  o["din_copie"] = sit.dinCopie;
  if (sit.eroareStare) o["eroare_stare"] = sit.eroareStare->text();
  return platforma::ScrieJsonIndentat(o) + "\n";
}

}  // namespace actualizare
