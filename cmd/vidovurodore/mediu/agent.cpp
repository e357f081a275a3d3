// The agent's place on this machine and the check of who holds its loopback port.
#include "cmd/vidovurodore/mediu/agent.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "actualizare/inregistrari.h"
#include "cmd/vidovurodore/os/ascultator.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"

namespace vidovurodore {
namespace {

// The port of "http://127.0.0.1:PORT[/...]"; nothing for any other address.
std::optional<std::uint16_t> portulDe(std::string_view adresa) {
  constexpr std::string_view kBucla = "http://127.0.0.1:";
  if (!adresa.starts_with(kBucla)) return std::nullopt;
  adresa.remove_prefix(kBucla.size());
  adresa = adresa.substr(0, adresa.find('/'));
  std::uint16_t port = 0;
  const auto [sf, ec] = std::from_chars(adresa.data(), adresa.data() + adresa.size(), port);
  if (ec != std::errc() || sf != adresa.data() + adresa.size() || port == 0) return std::nullopt;
  return port;
}

}  // namespace

std::string folderulProgramului() {
  return platforma::DirectorulLui(actualizare::DirectorImplicit());
}

std::string caleaAgentului() {
  return platforma::Alatura(folderulProgramului(), kNumeAgent);
}

// --- Security-critical: which process the program believes to be the agent. An answer counts
// only when every process listening where a connection to the port may land runs the agent's
// own executable from its program folder. ---
Ascultator cineAsculta(std::uint16_t port, const std::string& exeAgent) {
  const auto a = ascultatoriiPortului(port);
  if (!a) return {.cine = Ascultator::Cine::Altul, .exe = "", .eroare = a.error().text()};
  for (const auto& e : a->exe) {
    if (!aceeasiCale(e, exeAgent)) return {.cine = Ascultator::Cine::Altul, .exe = e, .eroare = ""};
  }
  if (a->nenumiti) {
    // The system does not name the holder (Wine): all that can be known is whether the agent's
    // executable runs at all.
    if (ruleazaExecutabilul(exeAgent))
      return {.cine = Ascultator::Cine::Agentul, .exe = "", .eroare = ""};
    return {.cine = Ascultator::Cine::Altul,
            .exe = "",
            .eroare = "sistemul nu numește procesul care ascultă, iar agentul nu rulează"};
  }
  if (a->exe.empty()) return {};
  return {.cine = Ascultator::Cine::Agentul, .exe = a->exe.front(), .eroare = ""};
}

Ascultator cineAscultaLaAgent(std::uint16_t port) {
  return cineAsculta(port, caleaAgentului());
}

PazaPortului::PazaPortului(std::string rol, VerificareAscultator verifica)
    : rol_(std::move(rol)), verifica_(std::move(verifica)) {}

bool PazaPortului::admite(const std::string& adresa) {
  const auto port = portulDe(adresa);
  const Ascultator a = port ? verifica_(*port)
                            : Ascultator{.cine = Ascultator::Cine::Altul,
                                         .exe = "",
                                         .eroare = "adresa nu e pe 127.0.0.1: " + adresa};
  if (a.cine != Ascultator::Cine::Altul) return a.cine == Ascultator::Cine::Agentul;
  const std::string cine =
      a.exe.empty() ? "un proces necunoscut (" + a.eroare + ")" : platforma::Citat(a.exe);
  if (cine != jurnalizat_) {
    jurnalizat_ = cine;
    const std::string unde = port ? "127.0.0.1:" + std::to_string(*port) : adresa;
    platforma::Jurnal(rol_ + " portul agentului " + unde + " e ținut de " + cine +
                      ", nu de agent: răspunsurile lui nu sunt folosite");
  }
  return false;
}
// --- End of the security-critical stretch. ---

}  // namespace vidovurodore
