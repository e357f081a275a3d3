// One update on loopback as the end-to-end tests stage it: a data folder under a program
// folder, the fake update server, the fake agent and installers signed by a trusted test CA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "tests/e2e/harness.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace e2e {

// One test CA for the whole run, trusted by the system while the tests run.
class Semnare {
 public:
  static Semnare& Toata();
  suport::DirectorTemporar dir;
  suport::AutoritateTest ca{dir.sub("ca"), "Autoritate de test vidovurodore"};
  suport::Semnatar editor = ca.Emite({kEditor, kEditor});
  suport::Semnatar altEditor = ca.Emite({"Alt Editor SRL", "Alt Editor SRL"});
  suport::CaDeTestInstalata incredere{ca.certificat()};
};

// A signed installer for `versiune` that only leaves a mark beside itself.
std::string Instalator(const suport::DirectorTemporar& d, const std::string& versiune,
                       const suport::Semnatar* semnatar);

// The test CA enters the system store: root only, and the executable must exist.
bool SePoate();

struct Scena {
  Scena();
  ~Scena();
  Scena(const Scena&) = delete;
  Scena& operator=(const Scena&) = delete;

  // Publishes 2.0.14 and `p15` as 2.0.15 under `seq`.
  void publica(std::uint64_t seq, const std::string& p15);
  // Starts the server and the agent at 2.0.14, as `uid` when given.
  void porneste(std::string_view raspunsAgent = R"({"ocupat": 1})",
                std::optional<unsigned> uid = std::nullopt);
  // Both packages become installers of the fake agent: 2.0.14 exits 0, the 2.0.15 package
  // installs `scrie15` and exits with `cod15`.
  void instalatoareleAgentului(int cod15, const std::string& scrie15 = "2.0.15");
  // One "o-data" run of the built program, and the state it left.
  actualizare::Stare oData();
  actualizare::Stare stare() const;
  // As if the last manifest download were more than six hours ago.
  void imbatraesteManifestul();
  std::string descarcat(const std::string& v) const;
  std::vector<std::string> inDescarcari() const;
  std::string jurnal() const;

  suport::DirectorTemporar d;
  std::string pf = d.sub("pf");
  std::string program = platforma::Alatura(pf, "Tolvane Zaruvid");
  std::string dirDate = platforma::Alatura(program, "vidovurodore");
  std::string server = d.sub("server");
  std::string pachet14, pachet15;
  std::optional<ServerActualizari> srv;
  std::optional<AgentFals> agent;
};

}  // namespace e2e
