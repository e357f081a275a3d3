// What a signed package holds, read by its layout: a PE image's covered stretches and its
// certificate table, or a script's text and its signature block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/semnatura/fisier_pachet_posix.h"
#include "platforma/eroare.h"

namespace vidovurodore::authenticode {

// The kinds of data an Authenticode signature names.
inline constexpr std::string_view kOidImaginePe = "1.3.6.1.4.1.311.2.1.15";  // SpcPeImageData
inline constexpr std::string_view kOidInfoSip = "1.3.6.1.4.1.311.2.1.30";    // SpcSipInfo (scripts)

// What a signed file holds: the bytes its signature covers and the signature itself.
struct FisierSemnat {
  // A PE file's covered stretches, in order, as [first, end) offsets; a script's text is
  // [0, the start of its signature block), hashed as UTF-16.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> acoperit;
  bool script = false;
  std::string der;           // the PKCS#7 SignedData
  std::string_view oidDate;  // the kind of data the signature must name
};

// The failure of a file that carries no signature at all.
platforma::Eroare Nesemnat();

// A PE image: its stretches around the checksum and the certificate table's entry, and the
// first certificate table entry's PKCS#7.
[[nodiscard]] Poate<FisierSemnat> DesparteImaginePe(const FisierPachet& f);
// A signed script: its text before the signature block, and the block's decoded PKCS#7.
[[nodiscard]] Poate<FisierSemnat> DesparteScript(const FisierPachet& f);
// A PE image when the file starts with "MZ", else a script.
[[nodiscard]] Poate<FisierSemnat> DesparteFisierul(const FisierPachet& f);

}  // namespace vidovurodore::authenticode
