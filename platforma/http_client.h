// HTTP GET with a whole-request time limit, the status and a body taken up to a cap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  // GetInFisierDeLa: the body continued the file (206 from the asked byte) and was appended.
  bool adaugat = false;
  // The Retry-After header's value as the server sent it (blanks around it removed); empty when
  // there is none. A busy server (429, 503) says with it when to ask again.
  std::string reiaDupa;
};

// One client per time limit: libcurl on POSIX, WinHTTP on Windows. Trusted roots and
// redirects (at most 10) are the platform's defaults, except that an HTTPS request never
// follows a redirect to plain HTTP (WinHTTP's default, which libcurl is told to keep). The
// request carries no header of the caller's, not even an agent name; only a resumed download
// asks for its range. A server's 401 is never answered: it comes back as its status. Only a
// proxy's 407 may be answered, once, with the machine's own account (SchemaContuluiMasinii).
// Errors of the transport are "GET <address>: <reason>", and a request stopped by the
// limit is an error of kind Fel::TimpExpirat.
class ClientHttp {
 public:
  enum class Proxy {
    AlPlatformei,  // the machine's proxy settings, as the platform applies them
    // Straight to the address: for the agent on loopback, which no proxy should see. Such a
    // request follows no redirect and answers no authentication: the agent runs as the user and
    // must lead no request of the service elsewhere, nor collect the service's account.
    Niciunul,
  };

  // `limita` bounds the whole request: connecting, redirects, headers and the whole body.
  explicit ClientHttp(Durata limita, Proxy proxy = Proxy::AlPlatformei)
      : limita_(limita), proxy_(proxy) {}

  Durata limita() const { return limita_; }
  Proxy proxy() const { return proxy_; }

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

  // The rest of a download whose first `de` bytes are already in `cale`: with `de` above 0
  // the request asks for "Range: bytes=<de>-". A 206 whose Content-Range begins at `de` is
  // appended to `cale` (`adaugat`); a 200 empties `cale` and writes the body from its start;
  // either way the file grows to at most `plafon` bytes. Any other answer, a 206 that does
  // not begin at `de` included, leaves `cale` untouched and only its status comes back. An
  // error of the file itself is of kind Fel::Scriere; what the file holds then is left.
  [[nodiscard]] Poate<RaspunsHttp> GetInFisierDeLa(const std::string& adresa,
                                                   const std::string& cale, fs::perms mod,
                                                   std::uint64_t plafon, std::uint64_t de) const;

 private:
  Durata limita_;
  Proxy proxy_;
};

namespace detaliu {

// "code phrase" from a status line's parts; the standard phrase when `motiv` is empty.
std::string TextStare(int cod, std::string_view motiv);

// The prefix of every transport error: "GET <address>: ".
std::string PrefixEroare(const std::string& adresa);

// The error for a request stopped by the time limit.
Eroare EroareTimp(const std::string& adresa, Durata limita);

// An error of the file that a body is written to, marked as such.
Eroare EroareScriere(Eroare e);

// The first byte that a Content-Range value ("bytes 100-999/1000", "bytes 100-999/*") names;
// nothing for any other form.
std::optional<std::uint64_t> InceputInterval(std::string_view valoare);

// Whether `adresa` begins with the https scheme, in any letter case.
bool EsteHttps(std::string_view adresa);

// Who asks a request to say who is calling: the server (401) or a proxy on the way (407).
enum class TintaAutentificare { Server, Proxy };

// The authentication schemes a challenge offers, as bits.
inline constexpr unsigned kSchemaBasic = 1;
inline constexpr unsigned kSchemaDigest = 2;
inline constexpr unsigned kSchemaNtlm = 4;
inline constexpr unsigned kSchemaNegotiate = 8;
inline constexpr unsigned kSchemaAlta = 16;  // any other (Passport, Bearer, ...)

// The scheme under which the machine's own account answers a challenge, 0 for none: only a
// proxy's, only Negotiate (preferred) or NTLM, and only when it was not answered before in this
// request. A server never gets it: its 401 is the answer, whatever it offers.
unsigned SchemaContuluiMasinii(TintaAutentificare tinta, unsigned oferite, bool dejaRaspuns);

}  // namespace detaliu

}  // namespace platforma
