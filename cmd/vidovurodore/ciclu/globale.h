// The process-wide function values and texts, set once at program start and never changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "platforma/eroare.h"

namespace vidovurodore {

// The publisher signature test of a package file (verificaSemnaturaOS).
using FunctieSemnatura = std::function<platforma::Poate<void>(const std::string& cale)>;
// The start of a detached process: the executable and its arguments (pornesteDetasatOS).
using FunctiePornire = std::function<platforma::Poate<void>(
    const std::string& exe, const std::vector<std::string>& argumente)>;
// The public keys that manifests must be signed with.
using FunctieChei = std::function<std::vector<actualizare::CheiePublica>()>;

// Until the entry point sets them, the two system functions refuse with an error: a test
// that forgets a fake then fails instead of checking or starting real programs.
extern FunctieSemnatura semnaturaOS;
extern FunctiePornire pornesteDetasat;
// The keys built into the program (actualizare::CheiPublice).
extern FunctieChei cheiManifest;
// The base address of the agent's local API: "http://127.0.0.1:5184".
extern std::string adresaBarei;

}  // namespace vidovurodore
