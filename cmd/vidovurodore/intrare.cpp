// The entry point and its command line.
#include "cmd/vidovurodore/intrare.h"

#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"
#include "cmd/vidovurodore/ciclu/globale.h"
#include "cmd/vidovurodore/ciclu/rulare.h"
#include "cmd/vidovurodore/garda/garda_adaptor.h"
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

// The process-wide function values, set once before any role runs.
void seteazaGlobalele() {
  semnaturaOS = verificaSemnaturaOS;
  pornesteDetasat = pornesteDetasatOS;
  cheiManifest = actualizare::CheiPublice;
}

}  // namespace

int Intrare(const std::vector<std::string>& cuvinte, std::ostream& out, std::ostream& err) {
  seteazaGlobalele();
  const std::string primul = cuvinte.empty() ? "" : cuvinte.front();
  const std::vector<std::string> rest(cuvinte.empty() ? cuvinte.end() : cuvinte.begin() + 1,
                                      cuvinte.end());

  if (primul == "instaleaza" || primul == "sterge" || primul == "opreste") {
    if (auto r = instaleazaServiciul(cuvinte); !r) {
      err << r.error().text() << "\n";
      return 1;
    }
    return 0;
  }
  if (primul == "--version" || primul == "-versiune" || primul == "--versiune") {
    out << setari::versiune << "\n";
    return 0;
  }
  if (primul == "fereastra") {
    if (rest.size() == 1) ruleazaFereastra(rest[0]);
    return 0;
  }
  if (primul == "verifica-pachet") return verificaPachetCuvant(rest, out, err);

  const std::string dir = actualizare::DirectorImplicit();
  if (dir.empty()) {
    err << errDirector.text() << "\n";
    return 1;
  }
  const auto inchide = pornesteJurnalul(dir);

  if (primul == "garda") {
    if (rest.size() != 3) {
      platforma::Jurnal(
          "[garda] utilizare: vidovurodore garda <tinta> <pachet> <pachet-vechi|\"\">");
      return 2;
    }
    ruleazaGarda(dir, rest[0], rest[1], rest[2]);
    inchide();
    return 0;
  }
  if (primul == "o-data") {
    ciclu(dir);
    inchide();
    return 0;
  }
  platforma::Jurnal(std::string("[vidovurodore] ") + setari::versiune + " pornit, folderul " + dir);
  if (auto r = ruleazaServiciul(dir); !r) {
    platforma::Jurnal("[vidovurodore] " + r.error().text());
    return 1;
  }
  inchide();
  return 0;
}

}  // namespace vidovurodore
