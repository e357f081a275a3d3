// The server's holds and the back-off of failed manifest downloads.
#include "actualizare/rabdare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "actualizare/etape.h"

namespace actualizare {

using namespace std::chrono_literals;

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t ZileDinEpoca(std::int64_t an, unsigned luna, unsigned zi) {
  an -= luna <= 2;
  const std::int64_t era = (an >= 0 ? an : an - 399) / 400;
  const auto yoe = static_cast<unsigned>(an - era * 400);
  const unsigned doy = (153 * (luna + (luna > 2 ? -3 : 9)) + 2) / 5 + zi - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool Numar(std::string_view t, std::int64_t& n) {
  if (t.empty()) return false;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return ec == std::errc() && p == t.data() + t.size();
}

// IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT", exactly 29 characters.
std::optional<std::int64_t> DataHttp(std::string_view t) {
  static constexpr std::array<std::string_view, 12> kLuni = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' ||
      t[19] != ':' || t[22] != ':' || t.substr(25) != " GMT") {
    return std::nullopt;
  }
  std::int64_t zi = 0, an = 0, ora = 0, min = 0, sec = 0;
  if (!Numar(t.substr(5, 2), zi) || !Numar(t.substr(12, 4), an) || !Numar(t.substr(17, 2), ora) ||
      !Numar(t.substr(20, 2), min) || !Numar(t.substr(23, 2), sec)) {
    return std::nullopt;
  }
  const auto luna = std::find(kLuni.begin(), kLuni.end(), t.substr(8, 3));
  if (luna == kLuni.end() || zi < 1 || zi > 31 || ora > 23 || min > 59 || sec > 60) {
    return std::nullopt;
  }
  const auto nrLuna = static_cast<unsigned>(luna - kLuni.begin() + 1);
  return ZileDinEpoca(an, nrLuna, static_cast<unsigned>(zi)) * 86400 + ora * 3600 + min * 60 + sec;
}

}  // namespace

std::optional<Timp> CitesteReiaDupa(std::string_view valoare, const Timp& acum) {
  const Timp maxim = acum.plus(kReiaDupaMaxim);
  std::int64_t secunde = 0;
  if (!valoare.empty() && valoare.find_first_not_of("0123456789") == std::string_view::npos) {
    // Too many digits for 64 bits is still "later than the cap".
    if (!Numar(valoare, secunde) || secunde > 6 * 3600) return maxim;
    return acum.plus(std::chrono::seconds(secunde));
  }
  const auto unix = DataHttp(valoare);
  if (!unix) return std::nullopt;
  // Kept in the offset of `acum`, like every time the cycle records.
  const Timp t = acum.plus(Timp::DinUnix(*unix).minus(acum));
  if (t.inainte(acum)) return acum;
  return maxim.inainte(t) ? maxim : t;
}

Durata PasRevenire(std::int64_t n, double loc) {
  const std::int64_t dublari = std::clamp<std::int64_t>(n - 1, 0, 6);
  const Durata pas = std::min<Durata>(std::chrono::minutes(1) * (std::int64_t{1} << dublari), 1h);
  const double factor = 0.8 + 0.4 * std::clamp(loc, 0.0, 1.0);
  return std::chrono::duration_cast<Durata>(
      std::chrono::duration<double, std::nano>(static_cast<double>(pas.count()) * factor));
}

void RabdareServer::ocupat(const Eroare& e, const Timp& acum, const std::string& idMasina) {
  const Eroare* o = e.gaseste(platforma::Fel::ServerOcupat);
  if (o == nullptr) {
    ocupatDeLaRand_ = 0;
    return;
  }
  ++ocupatDeLaRand_;
  if (const auto t = CitesteReiaDupa(o->detaliu(), acum)) {
    // Spread over a tenth of the wait, never earlier than asked: an HTTP date would otherwise
    // bring every held machine back in the same second.
    const double loc = LoculInFlota(kScopRevenire, idMasina, "reia-dupa");
    const auto spor = std::chrono::duration_cast<Durata>(std::chrono::duration<double, std::nano>(
        static_cast<double>(t->minus(acum).count()) * 0.1 * loc));
    // `t` is at most kReiaDupaMaxim ahead; the spread does not carry it further.
    const Timp maxim = acum.plus(kReiaDupaMaxim);
    nuInainteDe_ = maxim.inainte(t->plus(spor)) ? maxim : t->plus(spor);
    return;
  }
  const double loc = LoculInFlota(kScopRevenire, idMasina, std::to_string(ocupatDeLaRand_));
  nuInainteDe_ = acum.plus(PasRevenire(ocupatDeLaRand_, loc));
}

void RabdareServer::EsecManifest(const Eroare& e, const Timp& acum, const std::string& idMasina,
                                 bool descarcat) {
  ocupat(e, acum, idMasina);
  ++esecuriManifest_;
  const double loc = LoculInFlota(kScopRevenire, idMasina, std::to_string(esecuriManifest_));
  manifestDupa_ = acum.plus(PasRevenire(esecuriManifest_, loc));
  ultimaEroare_ = e.text();
  ultimaRefuzata_ = descarcat;
  incercatLa_ = acum;
  if (descarcat) descarcatLa_ = acum;
}

void RabdareServer::ReusitaManifest(const Timp& acum) {
  descarcatLa_ = acum;
  acceptatLa_ = acum;
  incercatLa_ = acum;
  esecuriManifest_ = 0;
  manifestDupa_ = Timp();
  ocupatDeLaRand_ = 0;
  ultimaEroare_.clear();
  ultimaRefuzata_ = false;
}

void RabdareServer::EsecPachet(const Eroare& e, const Timp& acum, const std::string& idMasina) {
  ocupat(e, acum, idMasina);
  ++esecuriPachet_;
  const double loc =
      LoculInFlota(kScopRevenire, idMasina, "pachet-" + std::to_string(esecuriPachet_));
  pachetDupa_ = acum.plus(PasRevenire(esecuriPachet_, loc));
}

void RabdareServer::ReusitaPachet() {
  esecuriPachet_ = 0;
  pachetDupa_ = Timp();
}

void RabdareServer::Preia(const Stare& s, const Timp& acum) {
  if (!preluat_) {
    preluat_ = true;
    nuInainteDe_ = s.ServerDupa;
    ocupatDeLaRand_ = std::max<std::int64_t>(s.ServerOcupat, 0);
    manifestDupa_ = s.ManifestDupa;
    esecuriManifest_ = std::max<std::int64_t>(s.EsecuriManifest, 0);
    pachetDupa_ = s.PachetDupa;
    esecuriPachet_ = std::max<std::int64_t>(s.EsecuriPachet, 0);
  }
  // A clock set back, or a damaged file, must not keep the server unasked for days, nor hold the
  // 6-hour rule from a download "in the future".
  const Timp maxim = acum.plus(kReiaDupaMaxim);
  for (Timp* t : {&nuInainteDe_, &manifestDupa_, &pachetDupa_}) {
    if (maxim.inainte(*t)) *t = maxim;
  }
  const Timp limita = acum.plus(std::chrono::minutes(5));
  for (Timp* t : {&descarcatLa_, &acceptatLa_, &incercatLa_}) {
    if (limita.inainte(*t)) *t = Timp();
  }
}

void RabdareServer::Pastreaza(Stare& s, const Timp& acum) const {
  // A hold that is over says nothing more; the counts still set the next step.
  const auto inca = [&](const Timp& t) { return acum.inainte(t) ? t : Timp(); };
  s.ServerDupa = inca(nuInainteDe_);
  s.ServerOcupat = ocupatDeLaRand_;
  s.ManifestDupa = inca(manifestDupa_);
  s.EsecuriManifest = esecuriManifest_;
  s.PachetDupa = inca(pachetDupa_);
  s.EsecuriPachet = esecuriPachet_;
}

}  // namespace actualizare
