// The signed release manifest: records, verification, validation, sequence and versions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/eroare.h"

namespace actualizare {

using platforma::Eroare;
using platforma::Poate;

using CheiePublica = std::array<std::uint8_t, 32>;

struct Pachet {
  std::string Cale;
  std::string SHA256;
  std::int64_t Octeti = 0;
  bool operator==(const Pachet&) const = default;
};

// A rollout in stages: from `Inceput` the share of machines that may take the version grows
// evenly over `Ore` hours to all of them; `OpritLa`, when set, is when the publisher paused it,
// and the share stays what it was then.
// The longest rollout a manifest may ask for: a year.
inline constexpr std::int64_t kOreEtapaMaxim = 24 * 366;

struct EtapaLansare {
  std::string Inceput;
  std::int64_t Ore = 0;
  std::string OpritLa;
  bool operator==(const EtapaLansare&) const = default;
};

struct IntrareVersiune {
  std::string PublicatLa;
  std::string Note;
  Pachet Windows;
  Pachet Mac;
  // Absent: every machine at once.
  std::optional<EtapaLansare> Etapa;
  bool operator==(const IntrareVersiune&) const = default;
};

struct Manifest {
  std::int64_t Schema = 0;
  std::uint64_t Seq = 0;
  std::string EmisLa;
  std::map<std::string, std::string> Canale;
  std::string Minim;
  std::vector<std::string> Retrase;
  std::map<std::string, IntrareVersiune> Versiuni;
  bool operator==(const Manifest&) const = default;
};

// The known release channels, in order.
inline constexpr std::array<std::string_view, 3> Canale = {"proba", "vastorel", "toti"};
bool canalCunoscut(std::string_view c);

// Decodes each standard-base64 key and keeps those of exactly 32 bytes; the
// rest are skipped without a word.
std::vector<CheiePublica> CheiDinText(const std::vector<std::string>& cheiB64);
// The built-in keys (the build's setting).
std::vector<CheiePublica> CheiPublice();

// Parses signed bytes into a record; the error is the reader's own.
[[nodiscard]] Poate<Manifest> CitesteManifest(std::string_view octeti);
// The problems of a parsed manifest, in the order of the rules; empty when valid.
std::vector<std::string> valideaza(const Manifest& m);
[[nodiscard]] Poate<Manifest> VerificaManifest(std::string_view octeti,
                                               std::string_view semnaturaB64,
                                               const std::vector<CheiePublica>& chei);
[[nodiscard]] Poate<void> VerificaSecventa(const Manifest& m, std::uint64_t vazut);
// -1, 0 or 1; an error when either text is not a version text.
[[nodiscard]] Poate<int> ComparaVersiuni(std::string_view a, std::string_view b);

}  // namespace actualizare
