// The system's log of events for people: the Windows Event Log under the service's own source,
// syslog on POSIX.
#pragma once

#include <memory>
#include <string>

#include "actualizare/evenimente.h"

namespace vidovurodore {

// The source the events are written under (registered by "instaleaza"); on POSIX the syslog tag.
inline constexpr char kSursaEvenimente[] = "TolvaneVadedarVidovurodore";

// The platform's writer. It never blocks for long and never fails towards the caller; the first
// event it cannot write is logged behind `rol`, the later ones are not.
std::unique_ptr<actualizare::JurnalEvenimente> jurnalEvenimenteOS(const std::string& rol);

// "serviciu pornit" and "serviciu oprit": not changes of the state, reported by the service host.
actualizare::Eveniment evenimentServiciuPornit(const std::string& dir);
actualizare::Eveniment evenimentServiciuOprit();

}  // namespace vidovurodore
