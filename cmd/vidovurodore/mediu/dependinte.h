// What the cycle, the guard and the operators' words take from the program around them: the
// publisher check, the detached start, the manifest keys and the agent's address.
#pragma once

#include <functional>
#include <string>
#include <string_view>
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

// The base address of the agent's local API.
inline constexpr std::string_view kAdresaAgentului = "http://127.0.0.1:5184";

// Handed down from the entry point, which gives the real ones; tests give fakes. Until given, the
// two system functions refuse with an error: a test that forgets a fake then fails instead of
// checking or starting real programs.
struct Dependinte {
  FunctieSemnatura semnatura = [](const std::string&) -> platforma::Poate<void> {
    return platforma::Esec("verificarea semnăturii nu a fost pregătită la pornire");
  };
  FunctiePornire pornesteDetasat = [](const std::string&,
                                      const std::vector<std::string>&) -> platforma::Poate<void> {
    return platforma::Esec("pornirea proceselor detașate nu a fost pregătită la pornire");
  };
  // The keys built into the program (actualizare::CheiPublice).
  FunctieChei chei = actualizare::CheiPublice;
  std::string adresaAgentului = std::string(kAdresaAgentului);
};

}  // namespace vidovurodore
