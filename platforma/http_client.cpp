// What both HTTP clients share: the status text and the error texts.
#include "platforma/http_client.h"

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

}  // namespace platforma::detaliu
