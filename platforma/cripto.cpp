// Platform-free helpers of the crypto layer: hexadecimal text of digests, and the Ed25519 private
// key's life and its PKCS#8 PEM form.
#include "platforma/cripto.h"

#include <algorithm>

#include "platforma/base64.h"

namespace platforma {

std::string Hex(std::span<const std::uint8_t> octeti) {
  static constexpr char kCifre[] = "0123456789abcdef";
  std::string r;
  r.reserve(octeti.size() * 2);
  for (std::uint8_t o : octeti) {
    r += kCifre[o >> 4];
    r += kCifre[o & 0x0f];
  }
  return r;
}

void StergeSecret(std::string& text) {
  StergeSecret(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  text.clear();
}

namespace {

// PKCS#8 (RFC 5958, version 1) of an Ed25519 key (RFC 8410): SEQUENCE { INTEGER 0,
// SEQUENCE { OID 1.3.101.112 }, OCTET STRING { OCTET STRING (32 bytes) } }. The layout is
// fixed, so the 16 bytes before the seed are always these.
constexpr std::array<std::uint8_t, 16> kAntetPkcs8 = {
    0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr std::string_view kInceputPem = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kSfarsitPem = "-----END PRIVATE KEY-----";

// Wipes a text holding key material on every way out of the scope.
struct TextSecret {
  std::string text;
  ~TextSecret() { StergeSecret(text); }
};

}  // namespace

CheieEd25519::CheieEd25519(CheieEd25519&& alta) noexcept
    : samanta_(alta.samanta_), publica_(alta.publica_) {
  StergeSecret(alta.samanta_);
}

CheieEd25519& CheieEd25519::operator=(CheieEd25519&& alta) noexcept {
  if (this != &alta) {
    samanta_ = alta.samanta_;
    publica_ = alta.publica_;
    StergeSecret(alta.samanta_);
  }
  return *this;
}

CheieEd25519::~CheieEd25519() {
  StergeSecret(samanta_);
}

Poate<CheieEd25519> CheieEd25519::DinPem(std::string_view pem) {
  const auto inceput = pem.find(kInceputPem);
  const auto sfarsit = pem.find(kSfarsitPem);
  if (inceput == std::string_view::npos || sfarsit == std::string_view::npos || sfarsit < inceput) {
    if (pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos) {
      return Esec("cheia privată e criptată cu o parolă; trebuie o cheie necriptată");
    }
    return Esec("nu e un bloc PEM \"PRIVATE KEY\"");
  }
  TextSecret b64;
  for (const char c :
       pem.substr(inceput + kInceputPem.size(), sfarsit - inceput - kInceputPem.size())) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') b64.text += c;
  }
  auto der = DecodeazaBase64(b64.text);
  if (!der) return Esec("blocul PEM nu e base64 valid");
  TextSecret octeti{std::move(*der)};
  if (octeti.text.size() != kAntetPkcs8.size() + 32 ||
      !std::equal(kAntetPkcs8.begin(), kAntetPkcs8.end(),
                  reinterpret_cast<const std::uint8_t*>(octeti.text.data()))) {
    return Esec("nu e o cheie privată Ed25519 în forma PKCS#8");
  }
  std::array<std::uint8_t, 32> samanta;
  std::copy_n(octeti.text.begin() + kAntetPkcs8.size(), samanta.size(), samanta.begin());
  auto cheie = DinSamanta(samanta);
  StergeSecret(samanta);
  return cheie;
}

std::string CheieEd25519::Pem() const {
  TextSecret der;
  der.text.assign(kAntetPkcs8.begin(), kAntetPkcs8.end());
  der.text.append(samanta_.begin(), samanta_.end());
  // 48 bytes are exactly 64 base64 characters: one PEM line.
  TextSecret b64{CodeazaBase64(der.text)};
  // Built in place, so no temporary copy of the key is left behind unwiped.
  std::string r;
  r.reserve(kInceputPem.size() + b64.text.size() + kSfarsitPem.size() + 3);
  r.append(kInceputPem).append("\n").append(b64.text).append("\n");
  r.append(kSfarsitPem).append("\n");
  return r;
}

}  // namespace platforma
