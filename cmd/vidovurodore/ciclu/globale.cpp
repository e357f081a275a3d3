// The process-wide values, with defaults that are safe in tests.
#include "cmd/vidovurodore/ciclu/globale.h"

namespace vidovurodore {

FunctieSemnatura semnaturaOS = [](const std::string&) -> platforma::Poate<void> {
  return platforma::Esec("verificarea semnăturii nu a fost pregătită la pornire");
};

FunctiePornire pornesteDetasat = [](const std::string&,
                                    const std::vector<std::string>&) -> platforma::Poate<void> {
  return platforma::Esec("pornirea proceselor detașate nu a fost pregătită la pornire");
};

FunctieChei cheiManifest = actualizare::CheiPublice;

std::string adresaBarei = "http://127.0.0.1:5184";

}  // namespace vidovurodore
