// Publisher signature check of installer packages, and the "verifica-pachet" word that shows it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/eroare.h"

namespace vidovurodore {

// The whole check (platform): the system must trust the file's embedded signature and its
// signer's subject O and CN must both be the expected publisher. No error means accepted.
[[nodiscard]] platforma::Poate<void> verificaSemnaturaOS(const std::string& cale);

// The subject of a signer certificate, as read from it; a missing attribute is empty.
struct Semnatar {
  std::string o;
  std::string cn;
};

// True only when O and CN each equal the build's expected publisher, byte for byte.
bool semnatarAcceptat(std::string_view o, std::string_view cn);

// The acceptance rule as a result: nothing, or "semnatarul e O=" with the O quoted (Citat),
// ", CN=" with the CN quoted, ", nu " and the expected publisher.
[[nodiscard]] platforma::Poate<void> verificaSemnatarul(const Semnatar& s);

// A failure of the trust half, in the words callers and the state file carry.
platforma::Eroare faraIncredere(platforma::Eroare interior);

// A path the system calls cannot take: one holding a NUL character names another file.
[[nodiscard]] platforma::Poate<void> verificaCaleaPachetului(const std::string& cale);

using VerificareSemnatura = std::function<platforma::Poate<void>(const std::string& cale)>;

// The "verifica-pachet" word. `argumente` are the words after it; prints one line and returns
// the exit status: 0 accepted, 1 rejected, 2 not exactly one word.
int verificaPachetCuvant(const std::vector<std::string>& argumente, std::ostream& out,
                         std::ostream& err);
// The same with the check given, so tests can trust an authority of their own.
int verificaPachetCuvant(const std::vector<std::string>& argumente, std::ostream& out,
                         std::ostream& err, const VerificareSemnatura& verifica);

}  // namespace vidovurodore
