// Instants, durations and RFC 3339.
#include "platforma/timp.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace platforma {

namespace {

constexpr std::int64_t kNsPeSec = 1'000'000'000;

// Seconds since 0001-01-01 for a civil date and time (UTC).
std::int64_t SecundeCivile(int an, unsigned luna, unsigned zi, int ora, int min, int sec) {
  using namespace std::chrono;
  const sys_days d = year{an} / month{luna} / day{zi};
  return (d.time_since_epoch().count() * 86400LL) + ora * 3600LL + min * 60LL + sec +
         Timp::kEpocaUnix;
}

struct Civil {
  int an;
  unsigned luna, zi;
  int ora, min, sec;
};

Civil DinSecunde(std::int64_t sec) {
  using namespace std::chrono;
  std::int64_t unix = sec - Timp::kEpocaUnix;
  std::int64_t zile = unix / 86400;
  std::int64_t rest = unix % 86400;
  if (rest < 0) {
    rest += 86400;
    --zile;
  }
  const year_month_day ymd{sys_days{days{zile}}};
  return {int(ymd.year()),  unsigned(ymd.month()), unsigned(ymd.day()),
          int(rest / 3600), int(rest % 3600 / 60), int(rest % 60)};
}

void Cifre(std::string& s, long long v, int n) {
  std::string t = std::to_string(v);
  if (static_cast<int>(t.size()) < n) s.append(n - t.size(), '0');
  s += t;
}

// "yyyy-mm-ddThh:mm:ss" with the given separators after the year and month and after the day.
void DataSiOraCivila(std::string& s, const Civil& c, char dupaAnSiLuna, char dupaZi) {
  Cifre(s, c.an, 4);
  s += dupaAnSiLuna;
  Cifre(s, c.luna, 2);
  s += dupaAnSiLuna;
  Cifre(s, c.zi, 2);
  s += dupaZi;
  Cifre(s, c.ora, 2);
  s += ':';
  Cifre(s, c.min, 2);
  s += ':';
  Cifre(s, c.sec, 2);
}

}  // namespace

Timp Timp::DinUnix(std::int64_t secunde, std::int32_t nanosecunde, std::int32_t decalaj) {
  // A count from outside (an agent's answer) may be any 64-bit value; inside the range the
  // sums below and every later difference of two instants stay far from overflowing.
  secunde = std::clamp(secunde, kUnixMinim, kUnixMaxim);
  Timp t;
  t.sec_ = secunde + kEpocaUnix + nanosecunde / kNsPeSec;
  t.nsec_ = static_cast<std::int32_t>(nanosecunde % kNsPeSec);
  if (t.nsec_ < 0) {
    t.nsec_ += kNsPeSec;
    --t.sec_;
  }
  t.decalaj_ = decalaj;
  return t;
}

Timp Timp::Acum() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::int64_t sec = ns / kNsPeSec;
  std::int64_t rest = ns % kNsPeSec;
  if (rest < 0) {
    rest += kNsPeSec;
    --sec;
  }
  return DinUnix(sec, static_cast<std::int32_t>(rest), DecalajLocal(sec));
}

Timp Timp::plus(Durata d) const {
  Timp t = *this;
  const std::int64_t ns = d.count();
  t.sec_ += ns / kNsPeSec;
  std::int64_t n = t.nsec_ + ns % kNsPeSec;
  if (n >= kNsPeSec) {
    n -= kNsPeSec;
    ++t.sec_;
  } else if (n < 0) {
    n += kNsPeSec;
    --t.sec_;
  }
  t.nsec_ = static_cast<std::int32_t>(n);
  return t;
}

Durata Timp::minus(const Timp& t) const {
  constexpr std::int64_t maxim = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t minim = std::numeric_limits<std::int64_t>::min();
  const std::int64_t ds = sec_ - t.sec_;  // no overflow: both within years 1..9999-ish
  const std::int64_t dn = nsec_ - t.nsec_;
  if (ds > maxim / kNsPeSec - 1) return Durata(maxim);
  if (ds < minim / kNsPeSec + 1) return Durata(minim);
  return Durata(ds * kNsPeSec + dn);
}

bool Timp::inainte(const Timp& t) const {
  return sec_ < t.sec_ || (sec_ == t.sec_ && nsec_ < t.nsec_);
}

std::string Timp::rfc3339() const {
  std::string s;
  s.reserve(35);
  DataSiOraCivila(s, DinSecunde(sec_ + decalaj_), '-', 'T');
  if (nsec_ != 0) {
    std::string f;
    Cifre(f, nsec_, 9);
    while (f.back() == '0') f.pop_back();
    s += '.';
    s += f;
  }
  if (decalaj_ == 0) {
    s += 'Z';
  } else {
    const int minute = (decalaj_ < 0 ? -decalaj_ : decalaj_) / 60;
    s += decalaj_ < 0 ? '-' : '+';
    Cifre(s, minute / 60, 2);
    s += ':';
    Cifre(s, minute % 60, 2);
  }
  return s;
}

std::string Timp::dataSiOra() const {
  std::string s;
  DataSiOraCivila(s, DinSecunde(sec_ + decalaj_), '/', ' ');
  return s;
}

Poate<Timp> CitesteRfc3339(std::string_view t) {
  const auto rau = [&] { return Esec("timp RFC 3339 invalid: \"" + std::string(t) + "\""); };
  std::size_t i = 0;
  const auto numar = [&](std::size_t n, int& v) {
    if (i + n > t.size()) return false;
    v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char c = t[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    return true;
  };
  const auto litera = [&](char c) {
    if (i >= t.size() || t[i] != c) return false;
    ++i;
    return true;
  };
  int an, luna, zi, ora, min, sec;
  if (!numar(4, an) || !litera('-') || !numar(2, luna) || !litera('-') || !numar(2, zi) ||
      !litera('T') || !numar(2, ora) || !litera(':') || !numar(2, min) || !litera(':') ||
      !numar(2, sec)) {
    return rau();
  }
  if (luna < 1 || luna > 12 || ora > 23 || min > 59 || sec > 59) return rau();
  using namespace std::chrono;
  const year_month_day ymd{year{an}, month{unsigned(luna)}, day{unsigned(zi)}};
  if (!ymd.ok()) return rau();
  std::int32_t ns = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    const std::size_t start = i;
    int cifre = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (cifre < 9) {
        ns = ns * 10 + (t[i] - '0');
        ++cifre;
      }
      ++i;
    }
    if (i == start) return rau();
    for (; cifre < 9; ++cifre) ns *= 10;
  }
  std::int32_t decalaj = 0;
  if (litera('Z')) {
  } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    const int semn = t[i] == '-' ? -1 : 1;
    ++i;
    int oh, om;
    if (!numar(2, oh) || !litera(':') || !numar(2, om) || oh > 23 || om > 59) return rau();
    decalaj = semn * (oh * 3600 + om * 60);
  } else {
    return rau();
  }
  if (i != t.size()) return rau();
  const std::int64_t local = SecundeCivile(an, luna, zi, ora, min, sec);
  return Timp::DinUnix(local - decalaj - Timp::kEpocaUnix, ns, decalaj);
}

}  // namespace platforma
