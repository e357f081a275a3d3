// What the table's measurements share: child processes timed with their
// peak memory, medians and test files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/tabel.h"

namespace bench {

struct Rulare {
  int cod = -1;        // exit status; 128 + signal when a signal ended it
  double secunde = 0;  // from the start to the end, on the monotonic clock
  long varfKib = 0;    // the child's peak resident memory
  std::string iesire;  // its standard output
};
// Runs `argv` (found on PATH when it has no slash) to its end; standard error is the caller's.
// Throws when it cannot be started.
Rulare Ruleaza(const std::vector<std::string>& argv);

// The value of `cheie=` in a line of "cheie=valoare" pairs; throws when absent.
double Valoare(const std::string& linie, const std::string& cheie);

double Mediana(std::vector<double> v);

// `octeti` pseudo-random bytes (not sparse, not compressible) appended to `cale`.
void AdaugaAleator(const std::string& cale, std::int64_t octeti, std::uint64_t samanta);

// A program on PATH, or empty.
std::string CautaProgram(const std::string& nume);

// The subcommands; `mic` runs each once on a tiny input, to keep them working.
struct Optiuni {
  bool mic = false;
  std::string wine;                 // the wine program, for the Windows rows; empty: none
  std::string unealtaWindows;       // bench_unealta.exe
  std::string vidovurodoreWindows;  // vidovurodore.exe
  std::string nimicWindows;         // bench_nimic.exe
};
void Descarcare(const Optiuni& o);
void Ciclu(const Optiuni& o);
void Verificari(const Optiuni& o);
void Pornire(const Optiuni& o);

}  // namespace bench
