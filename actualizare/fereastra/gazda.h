// The window session host: one progress window per session, following the state file.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "actualizare/vedere.h"
#include "wingui/fereastra.h"

namespace actualizare::fereastra {

// The body of "fereastra <tinta>": returns when the window has closed or was refused.
void Arata(const std::string& tinta);

// The policy's view in the window's terms.
wingui::VedereActualizare Desen(const actualizare::VedereActualizare& v);

// The view function for one window: reads `caleStare`, asks the clock, logs each new title.
wingui::FunctieVedere FunctiaVederii(std::string caleStare, std::string tinta,
                                     std::function<std::chrono::steady_clock::time_point()> ceas);

// Arata with the state path and the window given, for tests.
void ArataCu(const std::string& tinta, const std::string& caleStare,
             const std::function<void(const wingui::FunctieVedere&)>& arata);

}  // namespace actualizare::fereastra
