// The entry point and its command line.
#include "cmd/vidovurodore/intrare.h"

#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"
#include "cmd/vidovurodore/garda/garda_adaptor.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/operatori/diagnostic.h"
#include "cmd/vidovurodore/operatori/stare_cuvant.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/roluri.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "platforma/jurnal.h"
#include "vidovurodore/setari.h"

namespace vidovurodore {

namespace {

const platforma::Eroare errDirector("vidovurodoreul nu are folder pe acest sistem");

// What the roles take from this program: its own publisher check, detached start and keys.
Dependinte dependinteReale() {
  Dependinte d;
  d.semnatura = verificaSemnaturaOS;
  d.pornesteDetasat = pornesteDetasatOS;
  d.chei = actualizare::CheiPublice;
  return d;
}

}  // namespace

Alegere AlegeRolul(const std::vector<std::string>& cuvinte) {
  Alegere a;
  const std::string primul = cuvinte.empty() ? "" : cuvinte.front();
  if (!cuvinte.empty()) a.argumente.assign(cuvinte.begin() + 1, cuvinte.end());
  const std::size_t n = a.argumente.size();
  if (primul == "instaleaza" || primul == "sterge" || primul == "opreste") {
    a.rol = Rol::Administrare;
  } else if (primul == "--version" || primul == "-versiune" || primul == "--versiune") {
    a.rol = Rol::Versiune;
  } else if (primul == "fereastra") {
    a.rol = Rol::Fereastra;
    a.numarBun = n == 1;
  } else if (primul == "verifica-pachet") {
    a.rol = Rol::VerificaPachet;
    a.numarBun = n == 1;
  } else if (primul == "garda") {
    a.rol = Rol::Garda;
    a.numarBun = n == 3;
  } else if (primul == "stare") {
    a.rol = Rol::Stare;
    a.numarBun = n == 0 || (n == 1 && a.argumente[0] == "--json");
  } else if (primul == "diagnostic") {
    a.rol = Rol::Diagnostic;
    a.numarBun = n == 0;
  } else if (primul == "o-data") {
    a.rol = Rol::OData;
  }
  return a;
}

int Intrare(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err) {
  const Dependinte dep = dependinteReale();
  const Alegere a = AlegeRolul(cuvinte);
  const std::vector<std::string>& rest = a.argumente;

  switch (a.rol) {
    case Rol::Administrare:
      if (auto r = instaleazaServiciul(cuvinte); !r) {
        err << r.error().text() << "\n";
        return 1;
      }
      return 0;
    case Rol::Versiune:
      out << setari::versiune << "\n";
      return 0;
    case Rol::Fereastra:
      if (a.numarBun) ruleazaFereastra(rest[0]);
      return 0;
    case Rol::VerificaPachet:
      return verificaPachetCuvant(rest, out, err);
    case Rol::Stare:
    case Rol::Diagnostic: {
      // Only read: no log file, whatever they log goes to standard error.
      const std::string dir = actualizare::DirectorImplicit();
      if (dir.empty()) {
        err << errDirector.text() << "\n";
        return 1;
      }
      return a.rol == Rol::Stare ? stareCuvant(dir, rest, out, err)
                                 : diagnosticCuvant(dir, rest, out, err, dep);
    }
    case Rol::Garda:
    case Rol::OData:
    case Rol::Serviciu:
      break;
  }

  const std::string dir = actualizare::DirectorImplicit();
  if (dir.empty()) {
    err << errDirector.text() << "\n";
    return 1;
  }
  const auto inchide = pornesteJurnalul(dir);

  if (a.rol == Rol::Garda) {
    if (!a.numarBun) {
      platforma::Jurnal(
          "[garda] utilizare: vidovurodore garda <tinta> <pachet> <pachet-vechi|\"\">");
      return 2;
    }
    ruleazaRolulGarda(dir, rest[0], rest[1], rest[2], dep);
    inchide();
    return 0;
  }
  if (a.rol == Rol::OData) {
    ciclu(dir, dep);
    inchide();
    return 0;
  }
  platforma::Jurnal(std::string("[vidovurodore] ") + setari::versiune + " pornit, folderul " + dir);
  if (auto r = ruleazaServiciul(dir, dep); !r) {
    platforma::Jurnal("[vidovurodore] " + r.error().text());
    return 1;
  }
  inchide();
  return 0;
}

}  // namespace vidovurodore
