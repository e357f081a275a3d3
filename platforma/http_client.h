// HTTP GET with a whole-request time limit, the status and a body taken up to a cap.
#pragma once

#include <cstdint>
#include <string>

#include "platforma/eroare.h"
#include "platforma/fisiere.h"
#include "platforma/timp.h"

namespace platforma {

struct RaspunsHttp {
  int cod = 0;
  // The code and the reason phrase, as "404 Not Found"; the phrase is the server's,
  // or the standard one when the server gave none (HTTP/2 has none).
  std::string stare;
  // GET: the body, at most the cap + 1 bytes. GetInFisier: empty.
  std::string corp;
  // Bytes of the body taken: kept in `corp`, or written to the file.
  std::uint64_t octeti = 0;
};

// One client per time limit: libcurl on POSIX, WinHTTP on Windows. Proxies, trusted
// roots and redirects (at most 10) are the platform's defaults; the request carries no
// header of the caller's, not even an agent name.
// Errors of the transport are "GET <address>: <reason>", and a request stopped by the
// limit is an error of kind Fel::TimpExpirat.
class ClientHttp {
 public:
  // `limita` bounds the whole request: connecting, redirects, headers and the whole body.
  explicit ClientHttp(Durata limita) : limita_(limita) {}

  Durata limita() const { return limita_; }

  // The body goes into memory whatever the status, but reading stops after `plafon` + 1
  // bytes, so the caller sees that the body was larger than `plafon` without holding it.
  [[nodiscard]] Poate<RaspunsHttp> Get(const std::string& adresa, std::uint64_t plafon) const;

  // Only a 200 answer's body is taken: then `cale` is created or emptied (permission
  // bits `mod`) and at most `plafon` bytes of the body are streamed into it; the rest is
  // left unread and that is no error. For any other status `cale` is not touched and
  // only the status comes back. A failure after the file was created leaves what was
  // written.
  [[nodiscard]] Poate<RaspunsHttp> GetInFisier(const std::string& adresa, const std::string& cale,
                                               fs::perms mod, std::uint64_t plafon) const;

 private:
  Durata limita_;
};

namespace detaliu {

// "code phrase" from a status line's parts; the standard phrase when `motiv` is empty.
std::string TextStare(int cod, std::string_view motiv);

// The prefix of every transport error: "GET <address>: ".
std::string PrefixEroare(const std::string& adresa);

// The error for a request stopped by the time limit.
Eroare EroareTimp(const std::string& adresa, Durata limita);

}  // namespace detaliu

}  // namespace platforma
