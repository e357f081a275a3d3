// The tool's command line: the first word picks the verb.
#include "cmd/vidovurodore-publica/publica.h"

#include <map>
#include <optional>

#include "cmd/vidovurodore-publica/chei.h"
#include "cmd/vidovurodore-publica/editari.h"
#include "cmd/vidovurodore-publica/semnare.h"
#include "cmd/vidovurodore-publica/verificare.h"

namespace vidovurodore::publica {

namespace {

using Cuvinte = std::vector<std::string>;

const std::map<std::string, std::string, std::less<>> kUtilizare = {
    {"chei", "chei <fisier-cheie>"},
    {"adauga",
     "adauga <dosar> <versiune> <pachet-windows> <pachet-mac> [--nota <text>] [--canal <nume>]... "
     "[--fara-semnatura]"},
    {"canal", "canal <dosar> <nume> <versiune>"},
    {"retrage", "retrage <dosar> <versiune>"},
    {"minim", "minim <dosar> <versiune>"},
    {"etape", "etape <dosar> <versiune> <ore> [<inceput-rfc3339>]"},
    {"opreste-etape", "opreste-etape <dosar> <versiune>"},
    {"reia-etape", "reia-etape <dosar> <versiune>"},
    {"termina-etape", "termina-etape <dosar> <versiune>"},
    {"semneaza", "semneaza <dosar> <fisier-cheie>"},
    {"verifica", "verifica <dosar> <cheie-publica>..."},
};
constexpr const char* kProgram = "vidovurodore-publica";

int Utilizare(std::ostream& err, const std::string& verb) {
  err << "utilizare: " << kProgram << " " << kUtilizare.at(verb) << "\n";
  return 2;
}

int UtilizareaToata(std::ostream& err) {
  const char* ordine[] = {"chei",          "adauga",   "canal",         "retrage",
                          "minim",         "etape",    "opreste-etape", "reia-etape",
                          "termina-etape", "semneaza", "verifica"};
  const char* inainte = "utilizare: ";
  for (const char* verb : ordine) {
    err << inainte << kProgram << " " << kUtilizare.at(verb) << "\n";
    inainte = "           ";
  }
  return 2;
}

// The line of a verb that succeeded, or its error.
int Rezultat(const platforma::Poate<std::string>& r, std::ostream& out, std::ostream& err) {
  if (!r) {
    err << r.error().text() << "\n";
    return 1;
  }
  out << *r << "\n";
  return 0;
}

// "adauga"'s words after the verb; nullopt when they do not fit its usage.
std::optional<Adaugare> CitesteAdaugarea(const Cuvinte& a) {
  Adaugare r;
  Cuvinte pozitionale;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--nota" || a[i] == "--canal") {
      if (i + 1 == a.size()) return std::nullopt;
      const std::string& valoare = a[++i];
      if (a[i - 1] == "--canal") {
        r.canale.push_back(valoare);
      } else {
        if (r.nota) return std::nullopt;
        r.nota = valoare;
      }
    } else if (a[i] == "--fara-semnatura") {
      r.faraSemnatura = true;
    } else if (a[i].starts_with("--")) {
      return std::nullopt;
    } else {
      pozitionale.push_back(a[i]);
    }
  }
  if (pozitionale.size() != 4) return std::nullopt;
  r.versiune = pozitionale[1];
  r.pachetWindows = pozitionale[2];
  r.pachetMac = pozitionale[3];
  return r;
}

int VerificaCuvant(const Cuvinte& a, std::ostream& out, std::ostream& err, const Unelte& u) {
  if (a.size() < 2) return Utilizare(err, "verifica");
  auto chei = CheiPubliceDin(Cuvinte(a.begin() + 1, a.end()));
  if (!chei) {
    err << chei.error().text() << "\n";
    return Utilizare(err, "verifica");
  }
  const Verdict v = Verifica(Dosar{a[0]}, *chei, u);
  for (const auto& p : v.probleme) out << p << "\n";
  if (!v.probleme.empty()) return 1;
  out << "manifest valid: seq " << v.seq << ", " << v.versiuni << " versiuni\n";
  for (const auto& e : v.etape) out << e << "\n";
  return 0;
}

}  // namespace

int Publica(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err,
            const Unelte& u) {
  if (cuvinte.empty() || !kUtilizare.contains(cuvinte[0])) return UtilizareaToata(err);
  const std::string& verb = cuvinte[0];
  const Cuvinte a(cuvinte.begin() + 1, cuvinte.end());
  // The words that every verb but "adauga" and "verifica" takes, by count alone.
  const std::map<std::string, std::size_t, std::less<>> numar = {
      {"chei", 1},          {"canal", 3},      {"retrage", 2},       {"minim", 2},
      {"opreste-etape", 2}, {"reia-etape", 2}, {"termina-etape", 2}, {"semneaza", 2}};
  if (const auto it = numar.find(verb); it != numar.end() && a.size() != it->second) {
    return Utilizare(err, verb);
  }

  if (verb == "chei") return Rezultat(FaChei(a[0]), out, err);
  if (verb == "adauga") {
    const auto adaugare = CitesteAdaugarea(a);
    if (!adaugare) return Utilizare(err, verb);
    if (adaugare->faraSemnatura) {
      err << "atenție: pachetul windows nu trece prin verificarea editorului; clienții îl "
             "refuză dacă nu e semnat de editorul lor\n";
    }
    return Rezultat(Adauga(Dosar{a[0]}, *adaugare, u), out, err);
  }
  if (verb == "canal") return Rezultat(SchimbaCanalul(Dosar{a[0]}, a[1], a[2], u), out, err);
  if (verb == "retrage") return Rezultat(Retrage(Dosar{a[0]}, a[1], u), out, err);
  if (verb == "minim") return Rezultat(SchimbaMinimul(Dosar{a[0]}, a[1], u), out, err);
  if (verb == "etape") {
    if (a.size() != 3 && a.size() != 4) return Utilizare(err, verb);
    const auto inceput = a.size() == 4 ? std::optional<std::string>(a[3]) : std::nullopt;
    return Rezultat(IncepeEtapele(Dosar{a[0]}, a[1], a[2], inceput, u), out, err);
  }
  if (verb == "opreste-etape") return Rezultat(OpresteEtapele(Dosar{a[0]}, a[1], u), out, err);
  if (verb == "reia-etape") return Rezultat(ReiaEtapele(Dosar{a[0]}, a[1], u), out, err);
  if (verb == "termina-etape") return Rezultat(TerminaEtapele(Dosar{a[0]}, a[1], u), out, err);
  if (verb == "semneaza") return Rezultat(Semneaza(Dosar{a[0]}, a[1]), out, err);
  return VerificaCuvant(a, out, err, u);
}

}  // namespace vidovurodore::publica
