// One update on loopback as the Windows end-to-end tests stage it under Wine: the data folder in
// the prefix's own program-files folder, where the real service looks, the program's service
// registered with the prefix's service control manager, the fake update server, the fake agent
// and installers that are real programs signed at test time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/harness_windows.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/nginx_tls.h"
#include "tests/suport/semnare_cod.h"

namespace e2e {

inline constexpr char kServiciu[] = "TolvaneVadedarVidovurodore";

// The publisher's certificates for the whole run. The authority is in the machine's Root store
// (the prefix's) while the test program runs: the service and the guard, processes of their own,
// trust the installers' signatures, and the HTTPS tests' server certificates, only through it.
struct SemnareWindows {
  static SemnareWindows& Toata();
  suport::DirectorTemporar dir;
  suport::AutoritateTest ca{dir.sub("ca"), "Autoritate de test vidovurodore"};
  suport::IncredereTls incredere{ca.certificat()};
  suport::Semnatar editor = ca.Emite({kEditor, kEditor});
};

// Every process that ran from a folder while the object lived, with its session.
class Observator {
 public:
  explicit Observator(std::string folder);
  std::map<int, unsigned> vazute();

 private:
  std::mutex m_;
  std::map<int, unsigned> vazute_;
  std::jthread fir_;
};

struct ScenaWindows {
  // Starts from a clean prefix: no service of the program, nothing running from its folders,
  // no folders.
  ScenaWindows();
  // Leaves the prefix clean again.
  ~ScenaWindows();
  ScenaWindows(const ScenaWindows&) = delete;
  ScenaWindows& operator=(const ScenaWindows&) = delete;

  // Installers of the fake agent: 2.0.14 exits 0; the 2.0.15 one installs `scrie15` and exits
  // with `cod15`.
  void instalatoare(int cod15, const std::string& scrie15 = "2.0.15");
  // Publishes 2.0.14 and 2.0.15 under `seq`.
  void publica(std::uint64_t seq = 1);
  // Starts the server and the agent at 2.0.14, answering `raspuns`.
  void porneste(std::string_view raspuns = R"({"ocupat": 1})");
  // The service's program with `args`, to its end.
  Rezultat ruleaza(const std::vector<std::string>& args,
                   std::chrono::milliseconds limita = std::chrono::seconds(60));

  actualizare::Stare stare() const;
  // Waits until the state's phase is `faza`; false after `limita`.
  [[nodiscard]] bool asteaptaFaza(std::string_view faza, std::chrono::milliseconds limita);
  std::string jurnal() const;
  std::string instalari() const;
  std::string garda() const { return platforma::Alatura(dirDate, "garda"); }
  std::string ferestre() const { return platforma::Alatura(garda(), "fereastra"); }
  // The guards: run from "garda" but not from the windows' folder inside it.
  std::vector<int> garzi() const;
  // The agent's processes: run from the program folder but not from the data folder inside it.
  std::vector<int> agenti() const;
  // Removes the service and every process and file of the program's folders.
  void curata();

  suport::DirectorTemporar d;
  const std::string pf = platforma::VariabilaMediu("ProgramFiles");
  const std::string program = platforma::Alatura(pf, "Tolvane Zaruvid");
  const std::string dirDate = platforma::Alatura(program, "vidovurodore");
  const std::string server = d.sub("server");
  // The service's program: a copy of the built one in the prefix's program-files folder, as an
  // installer would put it. `instaleaza` refuses a folder above the program that others may
  // change, and under Wine a checkout below /tmp is one: Wine reads the sticky 1777 folder as
  // Everyone's to change, entries and all.
  const std::string dirServiciu = platforma::Alatura(pf, "Tolvane Zaruvid - serviciu de test");
  const std::string exe = platforma::Alatura(dirServiciu, "vidovurodore.exe");
  std::string pachet14, pachet15;
  std::optional<ServerActualizari> srv;
  std::optional<AgentFals> agent;
};

}  // namespace e2e
