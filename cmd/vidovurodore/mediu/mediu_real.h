// The cycle's environment on this machine: agent queries on the loopback
// interface, capped downloads from the update server, the publisher check, the guard's start.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "actualizare/inregistrari.h"
#include "actualizare/manifest.h"
#include "actualizare/mediu.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "platforma/eroare.h"
#include "platforma/http_client.h"
#include "platforma/json.h"
#include "platforma/timp.h"
#include "vidovurodore/setari.h"

namespace vidovurodore {

using platforma::Durata;
using platforma::Poate;

inline constexpr Durata kLimitaAgent = std::chrono::seconds(3);
inline constexpr Durata kLimitaWeb = std::chrono::seconds(120);
inline constexpr std::uint64_t kPlafonAgent = 65536;
inline constexpr std::uint64_t kPlafonManifest = 1048576;
inline constexpr std::uint64_t kPlafonSemnatura = 4096;
// A package may come this much larger than the manifest says before it is cut short.
inline constexpr std::int64_t kRezervaPachet = 1048576;

// The agent's answers as the program reads them; other keys are ignored.
// "/api/health" as the cycle reads it.
struct RaspunsActivitate {
  std::string version;
  std::int64_t ocupat = 0;
  std::int64_t ultimaCerereLa = 0;  // Unix seconds; 0 or less: none
  bool fereastraDeschisa = false;
  void citeste(platforma::CititorJson& c, const platforma::Json& o);
};
// "/api/health" as the guard and the cycle runner read it.
struct RaspunsSanatate {
  std::string version;
  bool brokerConectat = false;
  std::string sesiune;
  void citeste(platforma::CititorJson& c, const platforma::Json& o);
};
// "/api/actualizare".
struct RaspunsActualizare {
  std::string tinta;
  std::string canal;
  void citeste(platforma::CititorJson& c, const platforma::Json& o);
};

namespace detaliu {

// One GET to the agent with a fresh client that no proxy sees: the one JSON value read from at
// most the first 65536 bytes of a 200 answer. Nothing for a transport error, a time-out, another
// status, or text that is not a whole JSON value within those bytes.
std::optional<platforma::Json> JsonDeLaAgent(const std::string& adresa, Durata limita);
// The one JSON value of an answer's body, read as JsonDeLaAgent reads it.
std::optional<platforma::Json> JsonDinCorp(std::string corp);

// Fills `dest` from a decoded answer. A JSON null leaves every field at zero; a value
// that is not an object, or a field of the wrong type, fails.
template <class R>
bool Decodeaza(const platforma::Json& j, R& dest) {
  platforma::CititorJson c;
  R r;
  if (const platforma::Json* o = c.obiect(&j, "")) r.citeste(c, *o);
  if (!c.ok()) return false;
  dest = std::move(r);
  return true;
}

// The agent's activity from its decoded "/api/health": all empty when the version is empty.
actualizare::StareAgent StareDin(const RaspunsActivitate& r);

// sanatateaAgentului against the agent at `local`, within `limita`, through `paza`.
std::pair<actualizare::Sanatate, bool> SanatateaDe(const std::string& local, Durata limita,
                                                   PazaPortului& paza);

}  // namespace detaliu

class mediuReal final : public actualizare::Mediu {
 public:
  // The limits are arguments so that tests can shorten them.
  explicit mediuReal(std::string dir, std::string baza = setari::baza,
                     Durata limitaWeb = kLimitaWeb, Durata limitaAgent = kLimitaAgent);

  [[nodiscard]] Poate<void> Descarca(const actualizare::Pachet& p,
                                     const std::string& dest) override;
  [[nodiscard]] Poate<bool> DescarcaDeLa(const actualizare::Pachet& p, const std::string& dest,
                                         std::int64_t de) override;
  [[nodiscard]] Poate<actualizare::ManifestDescarcat> DescarcaManifest() override;
  [[nodiscard]] Poate<void> PornesteGarda(const std::string& tinta, const std::string& cale,
                                          const std::string& caleVeche) override;
  std::string Sistem() override { return sistem; }
  actualizare::StareAgent StareAgentului() override;
  std::pair<std::string, std::string> TintaBrokerului() override;
  [[nodiscard]] Poate<void> VerificaSemnaturaSistemului(const std::string& cale) override;
  std::string IdentificatorulMasinii() override;

  // One GET to the agent at its address + `cale`, decoded into `dest`; false when the agent
  // did not answer as its contract says, or another process holds its port, and `dest` is
  // then left alone.
  template <class R>
  bool cereLocal(std::string_view cale, R& dest) const {
    const std::string& local = dep.adresaAgentului;
    if (!paza->admite(local)) return false;
    const auto j = detaliu::JsonDeLaAgent(local + std::string(cale), limitaAgent);
    return j && paza->admite(local) && detaliu::Decodeaza(*j, dest);
  }

  // One GET to the update server; the body when the status is 200 and the body is at
  // most `plafon` bytes (otherwise the address followed by ": raspuns prea mare").
  [[nodiscard]] Poate<std::string> descarcaLimitat(const std::string& adresa,
                                                   std::uint64_t plafon) const;

  std::string dir;
  // The publisher check, the guard's detached start, the manifest keys and the agent's local API.
  Dependinte dep;
  // The update server's base URL, whose path is "/descarca/rudad-evorizo".
  std::string baza;
  platforma::ClientHttp web;
  // The platform's name for the update server and the manifest.
  std::string sistem = "windows";
  // The program that the guard runs a copy of; empty: the running executable.
  std::string executabil;
  // The agent's program folder, which the guard's checks cover.
  std::string folderProgram = folderulProgramului();
  Durata limitaAgent;
  // The machine's identifier; unset: the system's own (IdentificatorMasina). Tests give one to
  // put a machine inside or outside a rollout.
  std::optional<std::string> identificator;
  // Who may answer for the agent; shared with the cycle's installed-version query, so that a
  // foreign holder of the port is logged once per cycle. Tests put in a check of their own.
  std::shared_ptr<PazaPortului> paza = std::make_shared<PazaPortului>("[actualizare]");
};

// A fresh environment for one cycle, with the build's update server and the standard limits.
mediuReal mediuNou(const std::string& dir, const Dependinte& dep);

// The manifest copy of the data folder, verified again with `chei`.
[[nodiscard]] Poate<actualizare::Manifest> manifestulDinFolder(
    const std::string& dir, const std::vector<actualizare::CheiePublica>& chei);

// One health query of the agent at `adresa`, within 3 seconds, through `paza`:
// (health, answered).
std::pair<actualizare::Sanatate, bool> sanatateaAgentului(const std::string& adresa,
                                                          PazaPortului& paza);

}  // namespace vidovurodore
