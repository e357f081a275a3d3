// HTTP GET with libcurl: one easy handle per request, the whole request under CURLOPT_TIMEOUT_MS.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>

#include "platforma/fisier_scriere.h"
#include "platforma/http_client.h"
#include "platforma/text.h"

namespace platforma {

namespace {

struct EliberareCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, EliberareCurl>;

// curl_global_init once per process, before the first handle.
void PregatesteCurl() {
  static const CURLcode rezultat = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)rezultat;  // a failure shows as curl_easy_init returning nullptr
}

// What libcurl reads from the socket at a time. libcurl hands the body to the callback in
// pieces of 16 KiB at most, which a file's default stdio buffer of 4 KiB turned into two writes
// each (32,768 for 256 MiB, as the curl program makes them); a download gathers 64 KiB before
// each write instead, which took a quarter of the system time off a 256 MiB download.
constexpr std::size_t kBloc = 256 * 1024;
constexpr std::size_t kBlocFisier = 64 * 1024;

// One request's bookkeeping, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  std::uint64_t plafon = 0;  // body bytes that may be taken
  std::uint64_t luati = 0;
  bool oprit = false;  // reading stopped on purpose: cap reached or body not wanted
  std::string motiv;   // reason phrase of the last status line (redirects have their own)
  std::optional<std::uint64_t> inceput;  // where the last answer's Content-Range begins
  std::string reiaDupa;                  // the last answer's Retry-After

  std::string* memorie = nullptr;  // Get

  const std::string* cale = nullptr;  // GetInFisierDeLa
  fs::perms mod{};
  std::uint64_t de = 0;  // bytes already in the file
  std::optional<FisierScriere> fisier;
  std::optional<Eroare> eroareFisier;
  bool adaugat = false;

  // Whether the answer in hand carries the rest of the file: a 206 from byte `de`.
  bool continua() const {
    long cod = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &cod);
    return cod == 206 && de > 0 && inceput == de;
  }

  // Opens the file for the answer in hand; false when its body is not wanted.
  bool deschide() {
    long cod = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &cod);
    adaugat = continua();
    if (cod != 200 && !adaugat) return false;
    auto f = adaugat ? FisierScriere::Adauga(*cale, mod, kBlocFisier)
                     : FisierScriere::Creeaza(*cale, mod, kBlocFisier);
    if (!f) {
      eroareFisier = detaliu::EroareScriere(f.error());
      return false;
    }
    fisier.emplace(std::move(*f));
    // The cap counts the whole file, what it held before included.
    if (adaugat) plafon = plafon > de ? plafon - de : 0;
    return true;
  }
};

// The value of the header line `linie` when its name, in any letter case, is `nume` (given in
// lower case with its colon).
std::optional<std::string_view> ValoareAntet(std::string_view linie, std::string_view nume) {
  if (linie.size() < nume.size()) return std::nullopt;
  for (std::size_t i = 0; i < nume.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(linie[i])) != nume[i]) return std::nullopt;
  }
  return linie.substr(nume.size());
}

std::size_t PrimesteAntet(char* p, std::size_t, std::size_t n, void* ud) {
  auto& t = *static_cast<Transfer*>(ud);
  std::string_view linie(p, n);
  if (linie.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found": after the version, three digits, then the phrase.
    const auto blanc = linie.find(' ');
    std::string_view rest = blanc == std::string_view::npos ? "" : linie.substr(blanc + 1);
    rest = Curata(rest);
    const auto dupaCod = rest.find(' ');
    t.motiv = dupaCod == std::string_view::npos ? "" : std::string(Curata(rest.substr(dupaCod)));
    t.inceput.reset();
    t.reiaDupa.clear();
    return n;
  }
  if (const auto v = ValoareAntet(linie, "content-range:"))
    t.inceput = detaliu::InceputInterval(*v);
  if (const auto v = ValoareAntet(linie, "retry-after:")) t.reiaDupa = std::string(Curata(*v));
  return n;
}

std::size_t PrimesteCorp(char* p, std::size_t, std::size_t n, void* ud) {
  auto& t = *static_cast<Transfer*>(ud);
  if (t.cale != nullptr && !t.fisier) {
    if (!t.deschide()) {
      t.oprit = !t.eroareFisier;
      return CURL_WRITEFUNC_ERROR;
    }
  }
  const std::size_t iau = static_cast<std::size_t>(std::min<std::uint64_t>(t.plafon - t.luati, n));
  if (iau > 0) {
    if (t.memorie != nullptr) {
      t.memorie->append(p, iau);
    } else if (auto r = t.fisier->scrie(std::string_view(p, iau)); !r) {
      t.eroareFisier = detaliu::EroareScriere(r.error());
      return CURL_WRITEFUNC_ERROR;
    }
    t.luati += iau;
  }
  if (iau < n) {
    t.oprit = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

// Runs the request described by `t` and fills the status part of the answer.
Poate<RaspunsHttp> Executa(const std::string& adresa, Durata limita, ClientHttp::Proxy proxy,
                           Transfer& t) {
  PregatesteCurl();
  Curl curl(curl_easy_init());
  if (!curl) return Esec(detaliu::PrefixEroare(adresa) + "libcurl nu a putut fi pregătit");
  t.curl = curl.get();
  char detalii[CURL_ERROR_SIZE] = {};
  const auto ms =
      std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(limita).count());
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, adresa.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A request that began over TLS stays on TLS, as WinHTTP's default policy keeps it.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                   detaliu::EsteHttps(adresa) ? "https" : "http,https");
  // An empty proxy also keeps libcurl from the environment's http_proxy and all_proxy.
  if (proxy == ClientHttp::Proxy::Niciunul) curl_easy_setopt(c, CURLOPT_PROXY, "");
  const std::string interval = std::to_string(t.de) + "-";
  if (t.de > 0) curl_easy_setopt(c, CURLOPT_RANGE, interval.c_str());
  // The agent's requests follow no redirect, as on Windows. No request answers a server's
  // challenge: without CURLOPT_USERPWD libcurl sends no Authorization.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, proxy == ClientHttp::Proxy::Niciunul ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
  // libcurl's 16 KiB receive buffer costs a package download over a tenth of its speed in
  // reads and writes; the curl program itself reads 100 KiB at a time.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kBloc));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalii);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, PrimesteAntet);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, PrimesteCorp);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  const CURLcode rez = curl_easy_perform(c);
  if (t.eroareFisier) return Esec(*t.eroareFisier);
  if (rez == CURLE_OPERATION_TIMEDOUT) return Esec(detaliu::EroareTimp(adresa, limita));
  if (rez != CURLE_OK && !(rez == CURLE_WRITE_ERROR && t.oprit)) {
    const std::string motiv = detalii[0] != '\0' ? detalii : curl_easy_strerror(rez);
    return Esec(detaliu::PrefixEroare(adresa) + motiv);
  }
  long cod = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &cod);
  RaspunsHttp r;
  r.cod = static_cast<int>(cod);
  r.stare = detaliu::TextStare(r.cod, t.motiv);
  r.octeti = t.luati;
  r.adaugat = t.adaugat;
  r.reiaDupa = t.reiaDupa;
  return r;
}

}  // namespace

Poate<RaspunsHttp> ClientHttp::Get(const std::string& adresa, std::uint64_t plafon) const {
  std::string corp;
  Transfer t;
  t.plafon = plafon == UINT64_MAX ? plafon : plafon + 1;
  t.memorie = &corp;
  auto r = Executa(adresa, limita_, proxy_, t);
  if (!r) return r;
  r->corp = std::move(corp);
  return r;
}

Poate<RaspunsHttp> ClientHttp::GetInFisier(const std::string& adresa, const std::string& cale,
                                           fs::perms mod, std::uint64_t plafon) const {
  return GetInFisierDeLa(adresa, cale, mod, plafon, 0);
}

Poate<RaspunsHttp> ClientHttp::GetInFisierDeLa(const std::string& adresa, const std::string& cale,
                                               fs::perms mod, std::uint64_t plafon,
                                               std::uint64_t de) const {
  Transfer t;
  t.plafon = plafon;
  t.cale = &cale;
  t.mod = mod;
  t.de = de;
  auto r = Executa(adresa, limita_, proxy_, t);
  if (!r) return r;  // a file already opened is closed by `t`, its bytes kept
  if (!t.fisier) {   // an empty body: no byte ever reached the callback
    if (!t.deschide()) {
      if (t.eroareFisier) return Esec(*t.eroareFisier);
      return r;  // not an answer whose body is wanted: the file is not touched
    }
    r->adaugat = t.adaugat;
  }
  if (auto inchis = t.fisier->inchide(); !inchis) {
    return Esec(detaliu::EroareScriere(inchis.error()));
  }
  return r;
}

}  // namespace platforma
