// Error values: a Romanian text and an optional inner error that stays reachable.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace platforma {

// What kind of failure sits at the bottom of an error, for callers that react to it.
enum class Fel {
  Oarecare,
  Negasit,     // file or object does not exist
  Permisiune,  // access denied
  TimpExpirat,
  Scriere,  // a local file could not be written (a full disk, for one)
};

class Eroare {
 public:
  explicit Eroare(std::string text, Fel fel = Fel::Oarecare) : text_(std::move(text)), fel_(fel) {}

  // The caller's context around an inner error: inainte + inner text + dupa.
  static Eroare Inveleste(std::string_view inainte, Eroare interior, std::string_view dupa = {});
  // The same text, marked with the kind `fel`; the inner error stays reachable.
  static Eroare DeFelul(Fel fel, Eroare interior);

  const std::string& text() const { return text_; }
  Fel fel() const { return fel_; }
  const Eroare* interior() const { return interior_.get(); }

  // True when this error or any error it wraps is of kind `f`.
  bool este(Fel f) const;

 private:
  std::string text_;
  Fel fel_;
  std::shared_ptr<const Eroare> interior_;
};

template <class T>
using Poate = std::expected<T, Eroare>;

inline std::unexpected<Eroare> Esec(std::string text, Fel fel = Fel::Oarecare) {
  return std::unexpected(Eroare(std::move(text), fel));
}
inline std::unexpected<Eroare> Esec(Eroare e) {
  return std::unexpected(std::move(e));
}

// Go-style %v of an optional error: its text, or "<nil>".
std::string TextEroare(const Poate<void>& r);

}  // namespace platforma
