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
  Scriere,       // a local file could not be written (a full disk, for one)
  ServerOcupat,  // the server asked to be asked later (429, 503); the detail is its Retry-After
};

class Eroare {
 public:
  explicit Eroare(std::string text, Fel fel = Fel::Oarecare) : text_(std::move(text)), fel_(fel) {}

  // The caller's context around an inner error: inainte + inner text + dupa; the kind and the
  // detail are the inner error's.
  static Eroare Inveleste(std::string_view inainte, Eroare interior, std::string_view dupa = {});
  // The same text, marked with the kind `fel`; the inner error stays reachable.
  static Eroare DeFelul(Fel fel, Eroare interior);

  const std::string& text() const { return text_; }
  Fel fel() const { return fel_; }
  const Eroare* interior() const { return interior_.get(); }
  // A value the caller reacts to, beside the text: the Retry-After of a busy server.
  const std::string& detaliu() const { return detaliu_; }
  Eroare& cuDetaliu(std::string d) {
    detaliu_ = std::move(d);
    return *this;
  }
  // This error or the first one it wraps that is of kind `f`; nullptr when none is.
  const Eroare* gaseste(Fel f) const;

  // True when this error or any error it wraps is of kind `f`.
  bool este(Fel f) const;

 private:
  std::string text_;
  Fel fel_;
  std::shared_ptr<const Eroare> interior_;
  std::string detaliu_;
};

template <class T>
using Poate = std::expected<T, Eroare>;

inline std::unexpected<Eroare> Esec(std::string text, Fel fel = Fel::Oarecare) {
  return std::unexpected(Eroare(std::move(text), fel));
}
inline std::unexpected<Eroare> Esec(Eroare e) {
  return std::unexpected(std::move(e));
}

// An optional error as log lines show it: its text, or "<nil>" when there is none.
std::string TextEroare(const Poate<void>& r);

}  // namespace platforma
