// Tests that replace the process-wide values put them back through this.
#pragma once

#include <string>

#include "cmd/vidovurodore/ciclu/globale.h"

namespace vidovurodore {

// The process-wide values as they were, put back when a test ends.
class GlobalePastrate {
 public:
  ~GlobalePastrate() {
    semnaturaOS = semnatura_;
    pornesteDetasat = pornire_;
    cheiManifest = chei_;
    adresaBarei = adresa_;
  }

 private:
  FunctieSemnatura semnatura_ = semnaturaOS;
  FunctiePornire pornire_ = pornesteDetasat;
  FunctieChei chei_ = cheiManifest;
  std::string adresa_ = adresaBarei;
};

}  // namespace vidovurodore
