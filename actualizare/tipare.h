// The two validation patterns of the policy, matched over the whole text.
#pragma once

#include <string_view>

namespace actualizare {

// A compiled whole-text pattern. Hand-written matchers: the manifest holds
// thousands of versions and digests, and these run on every one.
class Tipar {
 public:
  using Functie = bool (*)(std::string_view);
  constexpr Tipar(const char* sursa, Functie f) : sursa_(sursa), f_(f) {}
  bool potriveste(std::string_view text) const { return f_(text); }
  const char* sursa() const { return sursa_; }

 private:
  const char* sursa_;
  Functie f_;
};

// "^\d+\.\d+\.\d+$": three groups of ASCII digits.
extern const Tipar reVersiune;
// "^[0-9a-f]{64}$": a SHA-256 digest in lower-case hexadecimal.
extern const Tipar reSHA256;

}  // namespace actualizare
