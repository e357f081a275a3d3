// The end-to-end harness: child processes, loopback ports, signed manifests, the two fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/eroare.h"
#include "tests/suport/asteapta.h"
#include "tests/suport/semnare_cod.h"

namespace e2e {

using platforma::Poate;

// The agent's loopback port and the update server's port baked into the test builds.
inline constexpr int kPortAgent = 5184;
inline constexpr int kPortServer = 18765;

// What the build made, by full path.
std::string DirectorulBuildului();
std::string CaleaAgentuluiFals();
std::string CaleaServerului();
// The updater itself; empty while the build has no such executable.
std::string CaleaVidovurodore();
// The build's test manifest key `nr` (1 or 2), Ed25519 in PEM; the build trusts both.
std::string CaleaCheii(int nr);

struct OptiuniProces {
  std::string exe;
  std::vector<std::string> args;
  std::string dir;  // working folder; empty: the caller's
  // Variables set on top of the caller's environment; nullopt removes one.
  std::map<std::string, std::optional<std::string>> mediu;
  std::string iesire;           // file that standard output is appended to; empty: the caller's
  std::string erori;            // the same for standard error
  std::optional<unsigned> uid;  // run as this user; only root may
};

// A child process in a process group of its own; the group is killed and the child
// reaped when the object goes, unless it was reaped before.
class Proces {
 public:
  [[nodiscard]] static Poate<Proces> Porneste(const OptiuniProces& o);
  Proces(Proces&& alt) noexcept;
  Proces& operator=(Proces&& alt) noexcept;
  ~Proces();

  int pid() const { return pid_; }
  // The platform's stop request (SIGTERM).
  void cereOprirea();
  void semnal(int s);
  // The exit status once the process has ended within `limita`: its exit code, or
  // 128 + the signal number when a signal ended it. nullopt while it still runs.
  std::optional<int> asteapta(std::chrono::milliseconds limita);
  bool traieste() { return !asteapta(std::chrono::milliseconds(0)); }
  // Kills the process group and reaps the child.
  void omoara();

 private:
  explicit Proces(int pid) : pid_(pid) {}
  int pid_ = -1;
  std::optional<int> stare_;
  void* maner_ = nullptr;  // Windows: the process handle
};

struct Rezultat {
  int cod = -1;  // as Proces::asteapta gives it
  std::string iesire;
  std::string erori;
};
// Runs a program to its end and collects its output; after `limita` it is killed and
// the result is an error. Detached grandchildren do not hold the call up.
[[nodiscard]] Poate<Rezultat> Ruleaza(OptiuniProces o, std::chrono::milliseconds limita);

// True once 127.0.0.1:`port` accepts a connection within `limita`.
[[nodiscard]] bool AsteaptaPortul(int port, std::chrono::milliseconds limita);
// A loopback port that was free a moment ago.
int PortLiber();
using suport::AsteaptaPanaCand;
// The processes whose executable lies inside `folder`, whoever started them: the agent
// copies that a guard started, for instance.
std::vector<int> ProceseleDin(const std::string& folder);
// Kills those processes. Returns how many were found.
int OmoaraProceseleDin(const std::string& folder);
// The real uid of a running process (on Windows its session); nullopt once it has gone.
std::optional<unsigned> ProprietarulProcesului(int pid);

// "The updater's service runs" for the data folder `dir`, as the guard asks it, for as long
// as the object lives: the service's lock on its lock file there.
class ServiciuPornit {
 public:
  [[nodiscard]] static Poate<ServiciuPornit> Ia(const std::string& dir);
  ServiciuPornit(ServiciuPornit&& alt) noexcept;
  ServiciuPornit& operator=(ServiciuPornit&&) = delete;
  ~ServiciuPornit();

 private:
  explicit ServiciuPornit(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct RaspunsHttp {
  int stare = -1;    // -1: no answer (transport error or time-out)
  std::string corp;  // what arrived, also of a body cut short
};
// One GET of http://127.0.0.1:`port``cale`.
RaspunsHttp Get(int port, const std::string& cale,
                std::chrono::milliseconds limita = std::chrono::seconds(3));

// What the agent's health endpoint says; empty texts when it does not answer with an object.
struct SanatateAgent {
  std::string versiune;
  std::string sesiune;
};
SanatateAgent SanatateaAgentului(std::chrono::milliseconds limita = std::chrono::seconds(3));

struct Amprenta {
  std::string sha256;  // lower-case hexadecimal
  std::int64_t octeti = 0;
};
[[nodiscard]] Poate<Amprenta> AmprentaFisierului(const std::string& cale);

// The standard base64 Ed25519 signature of `octeti` with the build's test key `nr`.
[[nodiscard]] Poate<std::string> SemneazaCuCheiaDeTest(std::string_view octeti, int nr);

struct VersiunePublicata {
  std::string versiune;
  std::string pachet;                    // the installer file to publish
  std::string numeFisier = "setup.exe";  // the last part of the manifest path
  std::string etapa;                     // the JSON of its rollout in stages; empty: none
};

struct ManifestDeTest {
  std::uint64_t seq = 1;
  std::vector<VersiunePublicata> versiuni;
  std::map<std::string, std::string> canale;  // empty: "toti" -> the last version listed
  std::string minim;                          // empty: the first version listed
  std::vector<std::string> retrase;
  std::string emisLa = "2026-12-01T10:00:00Z";
  int cheie = 1;  // the test key that signs it
};

// The manifest's JSON text: every version with a "windows" and a "mac" package of the
// published file's size and SHA-256.
[[nodiscard]] Poate<std::string> TextulManifestului(const ManifestDeTest& m);
// Publishes into a server folder: each package as <folder>/<version>/windows, then
// "manifest.json" and "manifest.json.sig". Returns the manifest's bytes.
[[nodiscard]] Poate<std::string> PublicaManifest(const std::string& folder,
                                                 const ManifestDeTest& m);
// Publishes the given bytes as the manifest, signed with test key `cheie`.
[[nodiscard]] Poate<void> PublicaManifestBrut(const std::string& folder, std::string_view octeti,
                                              int cheie = 1);

// The publisher the test builds expect (O and CN of the signer).
inline constexpr const char* kEditor = "Tolvane Zaruvid SRL";

// The shell script `text` as the package `<folder>/<nume>.exe`, signed by `semnatar` (none:
// unsigned); the script itself stays beside it as "sursa-<nume>.sh".
std::string PachetDin(const std::string& folder, const std::string& nume, const std::string& text,
                      const suport::Semnatar* semnatar);

// A POSIX shell installer for the fake agent in `folderProgram`: it writes `versiune`
// into "versiune.txt", appends "<versiune> <its arguments>" to "instalari.txt" there,
// and exits with `cod`. Ends with "exit", so a signature block appended later is inert.
std::string TextulInstalatorului(const std::string& folderProgram, std::string_view versiune,
                                 int cod);

// The fake update server serving a folder; stopped when the object goes.
class ServerActualizari {
 public:
  // Starts serving `folder` (created when missing) and returns once it listens; port 0: on any
  // free port, which port() then names.
  [[nodiscard]] static Poate<ServerActualizari> Porneste(std::string folder,
                                                         int port = kPortServer);
  const std::string& folder() const { return folder_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/descarca/rudad-evorizo"
  std::string baza() const;
  // The request lines received so far, such as "GET /descarca/rudad-evorizo/manifest.json".
  std::vector<std::string> cereri() const;
  // Replaces "control.json", the misbehaviour on demand; "{}" for none.
  [[nodiscard]] Poate<void> control(std::string_view json) const;
  Proces& proces() { return p_; }

 private:
  ServerActualizari(Proces p, std::string folder, int port)
      : p_(std::move(p)), folder_(std::move(folder)), port_(port) {}
  Proces p_;
  std::string folder_;
  int port_;
};

// A copy of the fake agent, installed in a program folder beside the data folder.
class AgentFals {
 public:
  // Puts "nubrisk-tray.exe", "versiune.txt" and "raspuns.json" into `folderProgram`.
  [[nodiscard]] static Poate<void> Instaleaza(const std::string& folderProgram,
                                              std::string_view versiune,
                                              std::string_view raspuns = "{}");
  // Replaces "raspuns.json"; a running copy answers from it at its next request.
  [[nodiscard]] static Poate<void> SchimbaRaspunsul(const std::string& folderProgram,
                                                    std::string_view raspuns);
  // Starts the installed copy, as user `uid` when given (root only); with
  // `asteaptaPortul` returns once it serves on `port` (0: on any free port, which port() then
  // names; without `asteaptaPortul` port() is 0).
  [[nodiscard]] static Poate<AgentFals> Porneste(const std::string& folderProgram,
                                                 int port = kPortAgent, bool asteaptaPortul = true,
                                                 std::optional<unsigned> uid = std::nullopt);
  Proces& proces() { return p_; }
  int port() const { return port_; }
  // What the copy printed so far: its "[agent] ..." lines.
  std::string iesire() const;

 private:
  AgentFals(Proces p, std::string iesire, int port)
      : p_(std::move(p)), fisierIesire_(std::move(iesire)), port_(port) {}
  Proces p_;
  std::string fisierIesire_;
  int port_;
};

}  // namespace e2e
