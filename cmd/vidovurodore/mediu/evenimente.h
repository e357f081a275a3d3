// The system's log of events for people: the Windows Event Log under the service's own source,
// syslog on POSIX.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "actualizare/evenimente.h"

namespace vidovurodore {

// The source the events are written under (registered by "instaleaza"); on POSIX the syslog tag.
inline constexpr char kSursaEvenimente[] = "TolvaneVadedarVidovurodore";

// The platform's writer. It never blocks for long and never fails towards the caller; the first
// event it cannot write is logged behind `rol`, the later ones are not.
std::unique_ptr<actualizare::JurnalEvenimente> jurnalEvenimenteOS(const std::string& rol);

// `text` as the string inserted into an event's message: every "%" is followed by a zero-width
// space (U+200B), so that no "%%n" or "%n" in it (a path, a server's words) can be taken for the
// insertion of a parameter or of another string when the event is shown.
std::string TextInserat(std::string_view text);

// "serviciu pornit" and "serviciu oprit": not changes of the state, reported by the service host.
actualizare::Eveniment evenimentServiciuPornit(const std::string& dir);
actualizare::Eveniment evenimentServiciuOprit();

}  // namespace vidovurodore
