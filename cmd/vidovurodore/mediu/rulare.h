// The cycle runner: one cycle against the real machine, with the one catch-all.
#pragma once

#include <functional>
#include <string>

#include "actualizare/evenimente.h"
#include "actualizare/memorie_verificari.h"
#include "actualizare/rabdare.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/dependinte.h"

namespace vidovurodore {

// One update cycle for the data folder `dir` through `dep`, with the verdicts and the server's
// holds that the service keeps between its cycles (none: every package is checked in full, and the
// server is asked as if for the first time); nothing escapes it. What the cycle changes in the
// state goes to `evenimente`, when given.
void ciclu(const std::string& dir, const Dependinte& dep,
           actualizare::MemorieVerificari* memorie = nullptr,
           actualizare::RabdareServer* rabdare = nullptr,
           actualizare::JurnalEvenimente* evenimente = nullptr);
// Sets the rules of the data folder `dir` (AplicaDrepturile); a failure is logged behind `rol`.
void aplicaDrepturile(const std::string& dir, const std::string& rol);
// Runs `ciclu` and catches whatever escapes it, logging "[vidovurodore] ciclul a căzut: " and
// what the exception says.
void farCadere(const std::function<void()>& ciclu);
// The running agent's version from the health answer at `adresa`, or empty text; through `paza`.
std::string versiuneaInstalata(const std::string& adresa, PazaPortului& paza);

}  // namespace vidovurodore
