// The update state file "stare.json" and the retry policy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace actualizare {

using platforma::Eroare;
using platforma::Poate;
using platforma::Timp;

// The phases that "stare.json" records; an empty phase means nothing is under way.
namespace faza {
inline constexpr char kDescarca[] = "descarca";
inline constexpr char kRefuzat[] = "refuzat";
inline constexpr char kAsteaptaLiber[] = "asteapta-liber";
inline constexpr char kInstaleaza[] = "instaleaza";
inline constexpr char kBlocat[] = "blocat";
inline constexpr char kReusit[] = "reusit";
inline constexpr char kEsuat[] = "esuat";
inline constexpr char kRevenit[] = "revenit";
}  // namespace faza

// The kinds of failure that the state's reason may report, for the readers that act on them (the
// operator's verdict, the events) and must not depend on the reason's wording.
namespace fel_esec {
// A manifest came from the server and was refused: signature, form, rules or an old seq.
inline constexpr char kManifestRefuzat[] = "manifest-refuzat";
// The cycle could not start the guard (its copy, its folder, the start itself).
inline constexpr char kGardaNepornita[] = "garda-nepornita";
// The guard would not run from where it was started: a folder's rules or foreign files.
inline constexpr char kGardaFaraLoc[] = "garda-fara-loc";
}  // namespace fel_esec

// A version that the retry policy holds back now: until `Pana`, or for good when `Abandonata`.
struct Retinere {
  std::string Versiune;
  Timp Pana;
  bool Abandonata = false;
  std::string Motiv;  // PoateIncerca's reason
  bool operator==(const Retinere&) const = default;
};

struct Stare {
  std::string Instalata;
  std::string Tinta;
  std::string Faza;
  std::string Motiv;
  // The kind of the failure that `Motiv` reports (fel_esec); empty when it reports none. Written
  // as "fel_esec" only when set.
  std::string FelEsec;
  std::map<std::string, std::int64_t> Incercari;
  std::map<std::string, Timp> EsecLa;
  std::map<std::string, Timp> BlocatLa;
  std::uint64_t SeqMaxim = 0;
  Timp AsteaptaDeLa;
  Timp ManifestLa;
  std::string TintaCeruta;
  std::uint64_t RefuzatLaSeq = 0;
  std::string TintaLipsa;
  // A new target seen after a long pause (a night off) is first downloaded at this time, so
  // that machines switched on together do not all download at once; unset: no wait. Written as
  // "imprastiere_pana_la" only when set.
  Timp ImprastierePanaLa;
  // What the update server asked and the back-off of failed downloads, kept so that a restarted
  // service asks nothing early; each written only when set ("server_dupa", "server_ocupat",
  // "manifest_dupa", "esecuri_manifest", "pachet_dupa", "esecuri_pachet").
  Timp ServerDupa;
  std::int64_t ServerOcupat = 0;
  Timp ManifestDupa;
  std::int64_t EsecuriManifest = 0;
  Timp PachetDupa;
  std::int64_t EsecuriPachet = 0;
  // The installed version whose rollback package failed its checks under the manifest of that
  // seq: not fetched again until another seq ("intoarcere_refuzata", "intoarcere_refuzata_la_seq").
  std::string IntoarcereRefuzata;
  std::uint64_t IntoarcereRefuzataLaSeq = 0;
  Timp La;

  // (allowed, reason) for an installation of `versiune` at `acum`.
  std::pair<bool, std::string> PoateIncerca(const std::string& versiune, const Timp& acum) const;
  // Every version with a retry history that PoateIncerca refuses at `acum`, in key order.
  std::vector<Retinere> Retineri(const Timp& acum) const;
  // One more failed attempt on `versiune` at `la`.
  void NoteazaEsec(const std::string& versiune, const Timp& la);

  bool operator==(const Stare&) const = default;
};

// The file form: indented JSON, keys in field order, empty values left out.
std::string SerializeazaStarea(const Stare& s);
[[nodiscard]] Poate<Stare> ParseazaStarea(std::string_view text);

// Absent file: empty state. Unreadable: the read error. Damaged: "stare.json nu se poate citi: "
// and the reason.
[[nodiscard]] Poate<Stare> CitesteStarea(const std::string& cale);
// Written to cale + ".nou", then renamed over `cale`; then the windows' copy (CaleVederii) the
// same way, whose failure is only logged.
[[nodiscard]] Poate<void> ScrieStarea(const std::string& cale, const Stare& s);

}  // namespace actualizare
