// What both HTTP clients share: the status text, the error texts and the reading of ranges.
#include "platforma/http_client.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platforma/text.h"

namespace platforma::detaliu {

namespace {

// The reason phrases of RFC 9110, for answers that carry none.
std::string_view MotivStandard(int cod) {
  static constexpr std::pair<int, std::string_view> motive[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {414, "Request URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [c, m] : motive) {
    if (c == cod) return m;
  }
  return {};
}

}  // namespace

std::string TextStare(int cod, std::string_view motiv) {
  motiv = Curata(motiv);
  if (motiv.empty()) motiv = MotivStandard(cod);
  std::string t = std::to_string(cod);
  if (!motiv.empty()) t.append(" ").append(motiv);
  return t;
}

std::string PrefixEroare(const std::string& adresa) {
  return "GET " + adresa + ": ";
}

Eroare EroareTimp(const std::string& adresa, Durata limita) {
  return Eroare(PrefixEroare(adresa) + "limita de " + TextDurata(limita) + " a expirat",
                Fel::TimpExpirat);
}

Eroare EroareScriere(Eroare e) {
  return Eroare::DeFelul(Fel::Scriere, std::move(e));
}

std::optional<std::uint64_t> InceputInterval(std::string_view valoare) {
  valoare = Curata(valoare);
  constexpr std::string_view kOcteti = "bytes ";
  if (!valoare.starts_with(kOcteti)) return std::nullopt;
  valoare.remove_prefix(kOcteti.size());
  // "first-last/total", where the total may be "*".
  const auto numar = [&](char dupa) -> std::optional<std::uint64_t> {
    std::uint64_t n = 0;
    const auto [p, ec] = std::from_chars(valoare.data(), valoare.data() + valoare.size(), n);
    const std::size_t citit = static_cast<std::size_t>(p - valoare.data());
    if (ec != std::errc() || (dupa != '\0' && (citit == valoare.size() || *p != dupa)) ||
        (dupa == '\0' && citit != valoare.size())) {
      return std::nullopt;
    }
    valoare.remove_prefix(std::min(valoare.size(), citit + 1));
    return n;
  };
  const auto inceput = numar('-');
  const auto sfarsit = inceput ? numar('/') : std::nullopt;
  if (!sfarsit || *sfarsit < *inceput) return std::nullopt;
  if (valoare != "*") {
    const auto total = numar('\0');
    if (!total || *sfarsit >= *total) return std::nullopt;
  }
  return inceput;
}

bool EsteHttps(std::string_view adresa) {
  constexpr std::string_view kHttps = "https://";
  if (adresa.size() < kHttps.size()) return false;
  for (std::size_t i = 0; i < kHttps.size(); ++i) {
    const char c = adresa[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kHttps[i]) return false;
  }
  return true;
}

unsigned SchemaContuluiMasinii(TintaAutentificare tinta, unsigned oferite, bool dejaRaspuns) {
  if (tinta != TintaAutentificare::Proxy || dejaRaspuns) return 0;
  if (oferite & kSchemaNegotiate) return kSchemaNegotiate;
  if (oferite & kSchemaNtlm) return kSchemaNtlm;
  return 0;
}

}  // namespace platforma::detaliu
