// The PE layout: which bytes of a PE image an Authenticode signature covers, and where the
// signature lies.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cmd/vidovurodore/semnatura/fisier_semnat_posix.h"

namespace vidovurodore::authenticode {

using platforma::Esec;

namespace {

std::uint32_t Le32(std::string_view b, std::size_t poz) {
  return std::uint32_t(std::uint8_t(b[poz])) | std::uint32_t(std::uint8_t(b[poz + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[poz + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[poz + 3])) << 24;
}
std::uint16_t Le16(std::string_view b, std::size_t poz) {
  return std::uint16_t(std::uint8_t(b[poz]) | std::uint8_t(b[poz + 1]) << 8);
}

}  // namespace

// --- Security-critical: which bytes of a PE file the signature covers. Every offset is checked
// against the file's size before use.
[[nodiscard]] Poate<FisierSemnat> DesparteImaginePe(const FisierPachet& f) {
  const auto stricat = [](std::string ce) { return Esec("fișier PE deteriorat: " + ce); };
  const std::uint64_t marime = f.marime();
  if (marime < 64) return stricat("prea scurt");
  auto antet = f.citeste(0x3C, 4);
  if (!antet) return Esec(antet.error());
  const std::uint64_t antetPe = Le32(*antet, 0);
  if (antetPe + 24 + 2 > marime) return stricat("lipsește semnătura PE");
  auto semnaturaPe = f.citeste(antetPe, 4);
  if (!semnaturaPe) return Esec(semnaturaPe.error());
  if (*semnaturaPe != std::string_view("PE\0\0", 4)) return stricat("lipsește semnătura PE");
  const std::uint64_t optional = antetPe + 24;
  auto m = f.citeste(optional, 2);
  if (!m) return Esec(m.error());
  const std::uint16_t magic = Le16(*m, 0);
  if (magic != 0x10B && magic != 0x20B) return stricat("antet opțional necunoscut");
  const std::uint64_t plus = magic == 0x20B ? 16 : 0;
  const std::uint64_t sumaControl = optional + 64;
  const std::uint64_t numarDirectoare = optional + 92 + plus;
  const std::uint64_t intrareCertificate = optional + 96 + plus + 4 * 8;  // directory entry 4
  if (intrareCertificate + 8 > marime) return stricat("antet opțional trunchiat");
  auto numar = f.citeste(numarDirectoare, 4);
  if (!numar) return Esec(numar.error());
  if (Le32(*numar, 0) < 5) return Esec(Nesemnat());

  auto intrare = f.citeste(intrareCertificate, 8);
  if (!intrare) return Esec(intrare.error());
  const std::uint64_t inceput = Le32(*intrare, 0);
  const std::uint64_t lungime = Le32(*intrare, 4);
  if (inceput == 0 && lungime == 0) return Esec(Nesemnat());
  // Anything after the certificate table would be covered by no hash.
  if (inceput < intrareCertificate + 8 || lungime < 8 || inceput + lungime != marime) {
    return Esec("tabela certificatelor nu se încheie la sfârșitul fișierului");
  }
  // Only the first WIN_CERTIFICATE entry is examined.
  auto certificat = f.citeste(inceput, 8);
  if (!certificat) return Esec(certificat.error());
  const std::uint32_t lungimeIntrare = Le32(*certificat, 0);
  const std::uint16_t revizie = Le16(*certificat, 4);
  const std::uint16_t tip = Le16(*certificat, 6);
  if (revizie != 0x0200 || tip != 0x0002 || lungimeIntrare < 8 || lungimeIntrare > lungime) {
    return Esec("tabela certificatelor nu începe cu o semnătură PKCS#7");
  }

  FisierSemnat s;
  s.acoperit = {
      {0, sumaControl}, {sumaControl + 4, intrareCertificate}, {intrareCertificate + 8, inceput}};
  auto der = f.citeste(inceput + 8, lungimeIntrare - 8);
  if (!der) return Esec(der.error());
  s.der = std::move(*der);
  s.oidDate = kOidImaginePe;
  return s;
}
// --- End of the security-critical part.

}  // namespace vidovurodore::authenticode
