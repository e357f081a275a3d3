// The agent as the cycle and the guard know it: where its executable lies, and whether the
// process that holds its loopback port runs that executable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vidovurodore {

inline constexpr char kNumeAgent[] = "nubrisk-tray.exe";

// The parent of the data folder of DirectorImplicit: the agent's program folder.
std::string folderulProgramului();
// The agent's executable in the program folder.
std::string caleaAgentului();

// Who holds a loopback port.
struct Ascultator {
  enum class Cine { Nimeni, Agentul, Altul };
  Cine cine = Cine::Nimeni;
  std::string exe;     // Altul: the holder's executable, when it could be named
  std::string eroare;  // Altul: why the holder could not be named
};

// Who holds 127.0.0.1:`port`: the agent only when every process listening there runs `exeAgent`.
Ascultator cineAsculta(std::uint16_t port, const std::string& exeAgent);
// The same against the agent's executable in its program folder.
Ascultator cineAscultaLaAgent(std::uint16_t port);

using VerificareAscultator = std::function<Ascultator(std::uint16_t port)>;

// Lets answers from the agent's loopback port through only while the agent itself holds the port,
// checked before each request and again once its answer is in. Any other holder is treated like
// an agent that does not answer, and logged once for as long as the object lives: one cycle, or
// one guard run.
class PazaPortului {
 public:
  // `rol` begins the log line ("[actualizare]", "[garda]").
  explicit PazaPortului(std::string rol, VerificareAscultator verifica = cineAscultaLaAgent);
  // Whether an answer from `adresa` ("http://127.0.0.1:PORT", a path may follow) may be used.
  bool admite(const std::string& adresa);

 private:
  std::string rol_;
  VerificareAscultator verifica_;
  std::string jurnalizat_;  // the holder already logged
};

}  // namespace vidovurodore
