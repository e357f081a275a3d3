// HTTP GET with WinHTTP, synchronous. WinHTTP has no whole-request limit, so before every
// blocking call the time left is set as every one of its timeouts and checked again.
// A body cut short is seen when the server announced its length; a chunked body whose
// connection closes before the last chunk is reported as complete by WinHTTP under Wine,
// and the callers' own checks (size and SHA-256, signature, JSON) are what catch it.
#include <windows.h>
// winhttp.h needs the types that windows.h declares, so it comes second.
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "platforma/eroare_windows.h"
#include "platforma/fisier_scriere.h"
#include "platforma/http_client.h"
#include "platforma/text_windows.h"

namespace platforma {

namespace {

struct InchidereHinternet {
  using pointer = HINTERNET;
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Hinternet = std::unique_ptr<void, InchidereHinternet>;

using Ceas = std::chrono::steady_clock;

// The deadline of one request.
class Termen {
 public:
  explicit Termen(Durata limita) : sfarsit_(Ceas::now() + limita) {}

  bool trecut() const { return Ceas::now() >= sfarsit_; }

  // Sets the time left as every timeout of `h`, so that the next blocking call cannot
  // outlive the deadline. Under Wine WinHttpSetTimeouts does not bound the wait for
  // the response headers, hence also WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT. False
  // when no time is left.
  bool limiteaza(HINTERNET h) const {
    const auto ramas =
        std::chrono::duration_cast<std::chrono::milliseconds>(sfarsit_ - Ceas::now()).count();
    if (ramas <= 0) return false;
    const int ms = static_cast<int>(std::min<long long>(ramas, INT_MAX));
    WinHttpSetTimeouts(h, ms, ms, ms, ms);
    DWORD d = static_cast<DWORD>(ms);
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &d, sizeof d);
    return true;
  }

 private:
  Ceas::time_point sfarsit_;
};

std::string DescriereEroare(DWORD cod) {
  switch (cod) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
      return "timpul a expirat";
    case ERROR_WINHTTP_INVALID_URL:
      return "adresă invalidă";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "schemă de adresă necunoscută";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "numele serverului nu s-a putut afla";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "legătura cu serverul nu s-a putut face";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "legătura cu serverul s-a întrerupt";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "răspuns de neînțeles de la server";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "redirecționarea a eșuat";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "canalul securizat nu s-a putut stabili";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "certificatul serverului nu e pentru acest nume";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return "certificatul serverului nu e valabil acum";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "certificatul serverului nu vine de la o autoritate de încredere";
    default:
      break;
  }
  return EroareWindows(cod).text();
}

// The error for the failed WinHTTP call whose GetLastError is `cod`.
Eroare EroareWinHttp(const std::string& adresa, Durata limita, const Termen& termen, DWORD cod) {
  if (cod == ERROR_WINHTTP_TIMEOUT || cod == WSAETIMEDOUT || termen.trecut()) {
    return detaliu::EroareTimp(adresa, limita);
  }
  return Eroare(detaliu::PrefixEroare(adresa) + DescriereEroare(cod) + " (cod " +
                std::to_string(cod) + ")");
}

// A header of the answer as text; empty when absent.
std::wstring Antet(HINTERNET cerere, DWORD care) {
  DWORD n = 0;
  WinHttpQueryHeaders(cerere, care, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &n,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || n == 0) return {};
  std::wstring s(n / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(cerere, care, WINHTTP_HEADER_NAME_BY_INDEX, s.data(), &n,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  s.resize(n / sizeof(wchar_t));
  return s;
}

// Whether the machine's WinHTTP setting names a proxy.
bool ProxyulMasinii() {
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetDefaultProxyConfiguration(&info)) return false;
  const bool numit = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy;
  if (info.lpszProxy) GlobalFree(info.lpszProxy);
  if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
  return numit;
}

// The schemes of WinHTTP's bits as the portable decision names them.
unsigned SchemeleOferite(DWORD oferite) {
  unsigned r = 0;
  if (oferite & WINHTTP_AUTH_SCHEME_BASIC) r |= detaliu::kSchemaBasic;
  if (oferite & WINHTTP_AUTH_SCHEME_DIGEST) r |= detaliu::kSchemaDigest;
  if (oferite & WINHTTP_AUTH_SCHEME_NTLM) r |= detaliu::kSchemaNtlm;
  if (oferite & WINHTTP_AUTH_SCHEME_NEGOTIATE) r |= detaliu::kSchemaNegotiate;
  if (oferite & ~DWORD(WINHTTP_AUTH_SCHEME_BASIC | WINHTTP_AUTH_SCHEME_DIGEST |
                       WINHTTP_AUTH_SCHEME_NTLM | WINHTTP_AUTH_SCHEME_NEGOTIATE)) {
    r |= detaliu::kSchemaAlta;
  }
  return r;
}

// After a proxy's 407: the machine's own account for the Negotiate or NTLM scheme it offers, when
// the decision allows it. No name and password: WinHTTP then uses the default credentials, those
// of the account the service runs as, although the automatic logon policy (high) never offers
// them by itself. False when nothing was set, and the 407 stands.
bool CredentialeleMasinii(HINTERNET cerere, bool dejaRaspuns) {
  DWORD oferite = 0, prima = 0, tinta = 0;
  if (!WinHttpQueryAuthSchemes(cerere, &oferite, &prima, &tinta)) return false;
  const unsigned schema = detaliu::SchemaContuluiMasinii(tinta == WINHTTP_AUTH_TARGET_PROXY
                                                             ? detaliu::TintaAutentificare::Proxy
                                                             : detaliu::TintaAutentificare::Server,
                                                         SchemeleOferite(oferite), dejaRaspuns);
  if (schema == 0) return false;
  const DWORD winhttp = schema == detaliu::kSchemaNegotiate ? WINHTTP_AUTH_SCHEME_NEGOTIATE
                                                            : WINHTTP_AUTH_SCHEME_NTLM;
  return WinHttpSetCredentials(cerere, WINHTTP_AUTH_TARGET_PROXY, winhttp, nullptr, nullptr,
                               nullptr);
}

// The session of one request. The update server's: the machine's WinHTTP proxy when an
// administrator set one (netsh winhttp set proxy), else the system's automatic setting (its own and
// the per-user settings, WPAD and PAC files, failover), which Windows has from 8.1 on; older
// systems refuse it as an invalid parameter and get the WinHTTP proxy setting alone. The agent's:
// no proxy. No agent name: the request carries no header of the program's own, but for the range of
// a resumed download.
Hinternet DeschideSesiunea(ClientHttp::Proxy proxy) {
  if (proxy == ClientHttp::Proxy::Niciunul) {
    return Hinternet(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!ProxyulMasinii()) {
    Hinternet h(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0));
    if (h || GetLastError() != ERROR_INVALID_PARAMETER) return h;
  }
  return Hinternet(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
}

// A request whose status line and headers are in; the body is read with `citeste`.
class Cerere {
 public:
  // With `de` above 0 the request asks for the bytes from there on.
  static Poate<Cerere> Trimite(const std::string& adresa, Durata limita, ClientHttp::Proxy proxy,
                               std::uint64_t de = 0);

  const RaspunsHttp& raspuns() const { return raspuns_; }
  // Where the answer's Content-Range begins; nothing without one.
  std::optional<std::uint64_t> inceput() const { return inceput_; }

  // Hands the body to `ia` in pieces, at most `plafon` bytes in all; stops reading there.
  template <class Ia>
  Poate<std::uint64_t> citeste(std::uint64_t plafon, Ia&& ia);

 private:
  Cerere(std::string adresa, Durata limita)
      : adresa_(std::move(adresa)), limita_(limita), termen_(limita) {}
  Eroare eroare(DWORD cod) const { return EroareWinHttp(adresa_, limita_, termen_, cod); }

  // The session, connection and request for the address.
  Poate<void> deschide(ClientHttp::Proxy proxy);
  // What the request may do: redirects, connections kept, authentication.
  Poate<void> regleaza(ClientHttp::Proxy proxy);
  // Sends the request until its final answer, the proxy's challenge answered at most once; the
  // status code.
  Poate<DWORD> trimite(ClientHttp::Proxy proxy, std::uint64_t de);
  // The status and the headers the callers read.
  void citesteAntetele(DWORD cod);

  std::string adresa_;
  Durata limita_;
  Termen termen_;
  // Released in reverse order: request, connection, session.
  Hinternet sesiune_, conexiune_, cerere_;
  RaspunsHttp raspuns_;
  std::optional<std::uint64_t> lungime_;  // Content-Length, when the server gave one
  std::optional<std::uint64_t> inceput_;  // Content-Range's first byte, when it gave one
};

Poate<Cerere> Cerere::Trimite(const std::string& adresa, Durata limita, ClientHttp::Proxy proxy,
                              std::uint64_t de) {
  Cerere c(adresa, limita);
  if (auto r = c.deschide(proxy); !r) return Esec(r.error());
  if (auto r = c.regleaza(proxy); !r) return Esec(r.error());
  auto cod = c.trimite(proxy, de);
  if (!cod) return Esec(cod.error());
  c.citesteAntetele(*cod);
  return c;
}

Poate<void> Cerere::deschide(ClientHttp::Proxy proxy) {
  const std::wstring url = Lat(adresa_);
  URL_COMPONENTS parti{};
  parti.dwStructSize = sizeof parti;
  parti.dwSchemeLength = parti.dwHostNameLength = parti.dwUrlPathLength = parti.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parti)) {
    return Esec(eroare(GetLastError()));
  }
  if (parti.nScheme != INTERNET_SCHEME_HTTP && parti.nScheme != INTERNET_SCHEME_HTTPS) {
    return Esec(detaliu::PrefixEroare(adresa_) + "doar http și https sunt folosite");
  }
  const std::wstring gazda(parti.lpszHostName, parti.dwHostNameLength);
  std::wstring cale(parti.lpszUrlPath, parti.dwUrlPathLength);
  cale.append(parti.lpszExtraInfo, parti.dwExtraInfoLength);
  if (cale.empty()) cale = L"/";

  sesiune_ = DeschideSesiunea(proxy);
  if (!sesiune_) return Esec(eroare(GetLastError()));
  conexiune_.reset(WinHttpConnect(sesiune_.get(), gazda.c_str(), parti.nPort, 0));
  if (!conexiune_) return Esec(eroare(GetLastError()));
  cerere_.reset(
      WinHttpOpenRequest(conexiune_.get(), L"GET", cale.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                         parti.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!cerere_) return Esec(eroare(GetLastError()));
  return {};
}

Poate<void> Cerere::regleaza(ClientHttp::Proxy proxy) {
  HINTERNET h = cerere_.get();
  // The default already, said here because an HTTPS request that fell back to plain HTTP would
  // carry the package over a link anyone on the way can change.
  DWORD politica = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  if (!WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &politica, sizeof politica)) {
    return Esec(eroare(GetLastError()));
  }
  // Each request has a session of its own, so a connection kept alive would serve nothing again;
  // under Wine, whose pool is the process's, it would stay open for half a minute after the
  // request with a thread to watch it, and a service's handles would not come back to the same
  // count from one cycle to the next. The agent's requests also follow no redirect and answer no
  // authentication, in the same call: the agent runs as the user, and must neither lead a request
  // of the system account elsewhere nor collect its authentication.
  DWORD oprite = WINHTTP_DISABLE_KEEP_ALIVE;
  if (proxy == ClientHttp::Proxy::Niciunul) {
    oprite |= WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
  }
  if (!WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &oprite, sizeof oprite)) {
    return Esec(eroare(GetLastError()));
  }
  // Never the default credentials on their own: the low policy would give the machine's account to
  // every server, redirect target and proxy that asks, the medium one to every host it takes for
  // the intranet. A proxy's challenge is answered on purpose in `trimite`.
  DWORD autentificare = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  if (!WinHttpSetOption(h, WINHTTP_OPTION_AUTOLOGON_POLICY, &autentificare, sizeof autentificare)) {
    return Esec(eroare(GetLastError()));
  }
  return {};
}

Poate<DWORD> Cerere::trimite(ClientHttp::Proxy proxy, std::uint64_t de) {
  HINTERNET h = cerere_.get();
  const std::wstring interval = de > 0 ? L"Range: bytes=" + std::to_wstring(de) + L"-" : L"";
  DWORD cod = 0;
  for (bool raspuns = false;; raspuns = true) {
    if (!termen_.limiteaza(h)) return Esec(detaliu::EroareTimp(adresa_, limita_));
    if (!WinHttpSendRequest(h, interval.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : interval.c_str(),
                            interval.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA,
                            0, 0, 0)) {
      return Esec(eroare(GetLastError()));
    }
    if (!termen_.limiteaza(h)) return Esec(detaliu::EroareTimp(adresa_, limita_));
    if (!WinHttpReceiveResponse(h, nullptr)) return Esec(eroare(GetLastError()));
    DWORD n = sizeof cod;
    if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &cod, &n, WINHTTP_NO_HEADER_INDEX)) {
      return Esec(eroare(GetLastError()));
    }
    // Only a proxy's challenge, once: a proxy that still refuses the machine's account gets its
    // 407 reported, and a server's 401 is reported as it came.
    if (cod != HTTP_STATUS_PROXY_AUTH_REQ || proxy != ClientHttp::Proxy::AlPlatformei ||
        !CredentialeleMasinii(h, raspuns)) {
      return cod;
    }
  }
}

void Cerere::citesteAntetele(DWORD cod) {
  HINTERNET h = cerere_.get();
  raspuns_.cod = static_cast<int>(cod);
  raspuns_.stare = detaliu::TextStare(raspuns_.cod, Ingust(Antet(h, WINHTTP_QUERY_STATUS_TEXT)));
  const std::string lungime = Ingust(Antet(h, WINHTTP_QUERY_CONTENT_LENGTH));
  std::uint64_t l = 0;
  const auto [p, ec] = std::from_chars(lungime.data(), lungime.data() + lungime.size(), l);
  if (!lungime.empty() && ec == std::errc() && p == lungime.data() + lungime.size()) lungime_ = l;
  inceput_ = detaliu::InceputInterval(Ingust(Antet(h, WINHTTP_QUERY_CONTENT_RANGE)));
  raspuns_.reiaDupa = Ingust(Antet(h, WINHTTP_QUERY_RETRY_AFTER));
}

template <class Ia>
Poate<std::uint64_t> Cerere::citeste(std::uint64_t plafon, Ia&& ia) {
  std::vector<char> bucata(64 * 1024);
  std::uint64_t luati = 0;
  HINTERNET h = cerere_.get();
  while (luati < plafon) {
    // Checked between reads as well: a server that trickles keeps each read short.
    if (!termen_.limiteaza(h)) return Esec(detaliu::EroareTimp(adresa_, limita_));
    // Asking what is there first: a synchronous WinHttpReadData may wait to fill the whole
    // buffer (Wine's does), and a trickle would then hold it far past the deadline.
    DWORD gata = 0;
    if (!WinHttpQueryDataAvailable(h, &gata)) return Esec(eroare(GetLastError()));
    DWORD citit = 0;
    if (gata > 0) {
      if (!termen_.limiteaza(h)) return Esec(detaliu::EroareTimp(adresa_, limita_));
      const DWORD vreau =
          static_cast<DWORD>(std::min<std::uint64_t>({bucata.size(), plafon - luati, gata}));
      if (!WinHttpReadData(h, bucata.data(), vreau, &citit)) {
        return Esec(eroare(GetLastError()));
      }
    }
    if (citit == 0) {
      // The end. A connection closed before the announced length is a broken body.
      if (lungime_ && luati < *lungime_) {
        return Esec(detaliu::PrefixEroare(adresa_) + "legătura s-a închis după " +
                    std::to_string(luati) + " din " + std::to_string(*lungime_) +
                    " octeți ai corpului");
      }
      break;
    }
    if (auto r = ia(std::string_view(bucata.data(), citit)); !r) return Esec(r.error());
    luati += citit;
  }
  return luati;
}

}  // namespace

Poate<RaspunsHttp> ClientHttp::Get(const std::string& adresa, std::uint64_t plafon) const {
  auto c = Cerere::Trimite(adresa, limita_, proxy_);
  if (!c) return Esec(c.error());
  std::string corp;
  auto n = c->citeste(plafon == UINT64_MAX ? plafon : plafon + 1,
                      [&](std::string_view b) -> Poate<void> {
                        corp.append(b);
                        return {};
                      });
  if (!n) return Esec(n.error());
  RaspunsHttp r = c->raspuns();
  r.corp = std::move(corp);
  r.octeti = *n;
  return r;
}

Poate<RaspunsHttp> ClientHttp::GetInFisier(const std::string& adresa, const std::string& cale,
                                           fs::perms mod, std::uint64_t plafon) const {
  return GetInFisierDeLa(adresa, cale, mod, plafon, 0);
}

Poate<RaspunsHttp> ClientHttp::GetInFisierDeLa(const std::string& adresa, const std::string& cale,
                                               fs::perms mod, std::uint64_t plafon,
                                               std::uint64_t de) const {
  auto c = Cerere::Trimite(adresa, limita_, proxy_, de);
  if (!c) return Esec(c.error());
  RaspunsHttp r = c->raspuns();
  r.adaugat = r.cod == 206 && de > 0 && c->inceput() == de;
  if (r.cod != 200 && !r.adaugat) return r;
  auto f = r.adaugat ? FisierScriere::Adauga(cale, mod) : FisierScriere::Creeaza(cale, mod);
  if (!f) return Esec(detaliu::EroareScriere(f.error()));
  // The cap counts the whole file, what it held before included.
  const std::uint64_t ramas = !r.adaugat ? plafon : plafon > de ? plafon - de : 0;
  auto n = c->citeste(ramas, [&](std::string_view b) -> Poate<void> {
    if (auto s = f->scrie(b); !s) return Esec(detaliu::EroareScriere(s.error()));
    return {};
  });
  if (!n) return Esec(n.error());  // `f` closes, keeping what was written
  if (auto inchis = f->inchide(); !inchis) return Esec(detaliu::EroareScriere(inchis.error()));
  r.octeti = *n;
  return r;
}

}  // namespace platforma
