// The update server's folder as the client fetches it: "manifest.json", "manifest.json.sig" and
// one folder per version holding the Windows package as "windows" and the macOS one as "mac".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actualizare/manifest.h"
#include "platforma/eroare.h"
#include "platforma/timp.h"

namespace vidovurodore::publica {

using platforma::Poate;

// What the client downloads at most (larger answers are refused whole).
inline constexpr std::size_t kPlafonManifest = 1048576;
inline constexpr std::size_t kPlafonSemnatura = 4096;

struct Dosar {
  std::string cale;

  std::string manifest() const;
  std::string semnatura() const;
  // The file a client fetches as <base>/<versiune>/<sistem>.
  std::string pachet(std::string_view versiune, std::string_view sistem) const;
};

// The folder's manifest through the client's own reader; nullopt when the folder has none.
[[nodiscard]] Poate<std::optional<actualizare::Manifest>> CitesteManifestul(const Dosar& d);

// One edit of the manifest, made ready: "seq" raised by one and "emis_la" set to `acum`, refused
// unless every client would accept it (the client's validation and its download cap). Nothing is
// written here, so an edit can check everything before it touches the folder.
struct ManifestNou {
  std::string text;
  std::uint64_t seq = 0;
};
[[nodiscard]] Poate<ManifestNou> PregatesteEditarea(actualizare::Manifest m,
                                                    const platforma::Timp& acum);
// Replaces the folder's manifest in one step.
[[nodiscard]] Poate<void> ScrieManifestul(const Dosar& d, const ManifestNou& m);

// The problems of `m` under the client's rules, as the client words them; empty when none.
std::string ProblemeleManifestului(const actualizare::Manifest& m);

// The size and SHA-256 of a file, as a package of the manifest records them.
struct Amprenta {
  std::string sha256;
  std::int64_t octeti = 0;
  bool operator==(const Amprenta&) const = default;
};
[[nodiscard]] Poate<Amprenta> AmprentaFisierului(const std::string& cale);

}  // namespace vidovurodore::publica
