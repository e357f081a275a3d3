// HTTP GET with libcurl: one easy handle per request, the whole request under CURLOPT_TIMEOUT_MS.
#include <curl/curl.h>

#include <algorithm>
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

// One request's bookkeeping, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  std::uint64_t plafon = 0;  // body bytes that may be taken
  std::uint64_t luati = 0;
  bool oprit = false;  // reading stopped on purpose: cap reached or body not wanted
  std::string motiv;   // reason phrase of the last status line (redirects have their own)

  std::string* memorie = nullptr;  // Get

  const std::string* cale = nullptr;  // GetInFisier
  fs::perms mod{};
  std::optional<FisierScriere> fisier;
  std::optional<Eroare> eroareFisier;
};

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
  }
  return n;
}

std::size_t PrimesteCorp(char* p, std::size_t, std::size_t n, void* ud) {
  auto& t = *static_cast<Transfer*>(ud);
  if (t.cale != nullptr && !t.fisier) {
    long cod = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &cod);
    if (cod != 200) {
      t.oprit = true;
      return CURL_WRITEFUNC_ERROR;
    }
    auto f = FisierScriere::Creeaza(*t.cale, t.mod);
    if (!f) {
      t.eroareFisier = f.error();
      return CURL_WRITEFUNC_ERROR;
    }
    t.fisier.emplace(std::move(*f));
  }
  const std::size_t iau = static_cast<std::size_t>(std::min<std::uint64_t>(t.plafon - t.luati, n));
  if (iau > 0) {
    if (t.memorie != nullptr) {
      t.memorie->append(p, iau);
    } else if (auto r = t.fisier->scrie(std::string_view(p, iau)); !r) {
      t.eroareFisier = r.error();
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
Poate<RaspunsHttp> Executa(const std::string& adresa, Durata limita, Transfer& t) {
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
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
  // libcurl's 16 KiB receive buffer costs a package download over a tenth of its speed in
  // reads and writes; the curl program itself reads 100 KiB at a time.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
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
  return r;
}

}  // namespace

Poate<RaspunsHttp> ClientHttp::Get(const std::string& adresa, std::uint64_t plafon) const {
  std::string corp;
  Transfer t;
  t.plafon = plafon == UINT64_MAX ? plafon : plafon + 1;
  t.memorie = &corp;
  auto r = Executa(adresa, limita_, t);
  if (!r) return r;
  r->corp = std::move(corp);
  return r;
}

Poate<RaspunsHttp> ClientHttp::GetInFisier(const std::string& adresa, const std::string& cale,
                                           fs::perms mod, std::uint64_t plafon) const {
  Transfer t;
  t.plafon = plafon;
  t.cale = &cale;
  t.mod = mod;
  auto r = Executa(adresa, limita_, t);
  if (!r) return r;  // a file already created is closed by `t`, its bytes kept
  if (r->cod != 200) return r;
  if (!t.fisier) {  // an empty body: no byte ever reached the callback
    auto f = FisierScriere::Creeaza(cale, mod);
    if (!f) return Esec(f.error());
    t.fisier.emplace(std::move(*f));
  }
  if (auto inchis = t.fisier->inchide(); !inchis) return Esec(inchis.error());
  return r;
}

}  // namespace platforma
