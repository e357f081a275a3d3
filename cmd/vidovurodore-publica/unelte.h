// What the publisher's tool takes from the machine: the publisher check and the clock.
#pragma once

#include <functional>
#include <string>

#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore::publica {

struct Unelte {
  // The publisher check of a Windows package: the client's own, with the build's publisher.
  std::function<platforma::Poate<void>(const std::string& cale)> verificaEditorul;
  // The wall clock, for "emis_la" and "publicat_la".
  std::function<platforma::Timp()> acum;
};

// The real check and the real clock.
Unelte UnelteReale();

}  // namespace vidovurodore::publica
