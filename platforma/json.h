// JSON reading with typed, checked fields, and indented writing in the files' form.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platforma/eroare.h"

namespace platforma {

using Json = nlohmann::json;
using JsonOrdonat = nlohmann::ordered_json;

// Parses a whole document; the error is the parser's message.
[[nodiscard]] Poate<Json> ParseazaJson(std::string_view text);

// Typed reading of fields. A JSON null or an absent key leaves the target as it
// is; a value of the wrong type or out of range records the first error, and
// later reads do nothing.
class CititorJson {
 public:
  void text(const Json* v, std::string_view unde, std::string& out);
  void intreg(const Json* v, std::string_view unde, std::int64_t& out);
  void natural(const Json* v, std::string_view unde, std::uint64_t& out);
  void boolean(const Json* v, std::string_view unde, bool& out);
  // The object, or nullptr for null/absent (and after an error).
  const Json* obiect(const Json* v, std::string_view unde);
  const Json* lista(const Json* v, std::string_view unde);

  // Text put before every field name in messages, such as "versiuni.2.0.15.".
  void context(std::string c) { context_ = std::move(c); }

  bool ok() const { return !eroare_; }
  const std::optional<Eroare>& eroare() const { return eroare_; }
  void esec(std::string_view unde, std::string_view astept, const Json& v);

 private:
  bool sari(const Json* v) const { return eroare_ || v == nullptr || v->is_null(); }
  std::optional<Eroare> eroare_;
  std::string context_;
};

// The member `cheie` of an object, or nullptr.
const Json* Camp(const Json& obiect, std::string_view cheie);

// A JSON string with the files' escapes: <, > and & as \u003c, \u003e, \u0026,
// U+2028 and U+2029 escaped, invalid UTF-8 replaced by U+FFFD.
std::string CitatJson(std::string_view text);
// Indented with two blanks, "key": value, members in the value's order, no final newline.
std::string ScrieJsonIndentat(const JsonOrdonat& v);

}  // namespace platforma
