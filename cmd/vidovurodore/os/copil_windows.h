// Child processes on Windows: only the handles named are inherited, runs have a time limit.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore::windows {

using platforma::Durata;
using platforma::Poate;

// A list of attributes for a child's start-up information, in memory of its own.
class ListaAtribute {
 public:
  [[nodiscard]] static Poate<std::unique_ptr<ListaAtribute>> Creeaza(DWORD numar);
  ~ListaAtribute();
  LPPROC_THREAD_ATTRIBUTE_LIST get() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memorie_.data());
  }

 private:
  explicit ListaAtribute(SIZE_T marime) : memorie_(marime) {}
  std::vector<char> memorie_;
  bool gata_ = false;
};

// A text that Windows takes as UTF-16; a NUL inside it would cut it short, so it is refused.
[[nodiscard]] Poate<std::wstring> LatFaraNul(const std::string& text);

// The null device, inheritable, for the standard handles a child does not use.
[[nodiscard]] Poate<Maner> DispozitivulNul();

// How a child with a time limit is started.
struct Lansare {
  std::string exe;
  std::vector<std::string> argumente;  // after the program's own name
  DWORD flags = 0;
  Durata limita{};
  HANDLE intrare = nullptr;  // standard input and error; inheritable
  HANDLE scriere = nullptr;  // standard output; inheritable
  // With `iesire`: the reading end of the output pipe, and where its bytes are collected.
  HANDLE citire = nullptr;
  std::string* iesire = nullptr;
  // With `jeton`: started as that token (CreateProcessAsUserW), else as this process. Where
  // Windows refuses the token (RefuzaIdentitatea), nothing is started and
  // Terminare::identitateRefuzata says why.
  HANDLE jeton = nullptr;
  // The window station and desktop (STARTUPINFO's lpDesktop): none, this process's; "", the one
  // Windows makes for the token's logon session.
  const wchar_t* birou = nullptr;
  // Mitigation flags (PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY); 0: none.
  DWORD64 atenuari = 0;
  const std::wstring* mediu = nullptr;  // a whole environment block; none: this process's
  std::string director;                 // the working folder; empty: this process's
};

// How a run with a time limit ended.
struct Terminare {
  bool expirat = false;
  DWORD cod = 0;
  // Processes that the program started and that still ran when it ended: ended with it.
  DWORD ramase = 0;
  // Why the program ran outside a job of its own, so that only it was watched and ended; none
  // when it ran in one.
  std::optional<platforma::Eroare> faraSlujba;
  // Why Windows would not start the program with the token given: then it did not run at all,
  // and the other fields mean nothing.
  std::optional<platforma::Eroare> identitateRefuzata;
};

// Starts the child, window hidden, inheriting only its standard handles, in a job of its own that
// holds every process it starts, and waits at most `limita`. At the limit the whole job is ended;
// when the child ends first, whatever it left running in the job is ended with it.
[[nodiscard]] Poate<Terminare> RuleazaCuLimita(const Lansare& l);

}  // namespace vidovurodore::windows
