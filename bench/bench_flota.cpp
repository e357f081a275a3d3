// The fleet, simulated: the real cycle on N machines in virtual time against one server behind a
// cache, over many draws of the fleet (identities, hours, clocks, crashes), measured against the
// goals an operator watches: halt, load shape, server control, coverage, storms. Figures are
// scaled to 100,000 machines; each is the median of the draws with their 10-90 % range.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/flota.h"
#include "bench/tabel.h"

namespace {

using namespace bench::flota;

constexpr double kFlota = 100000;
// A peak is the busiest 10 minutes: what a server must sustain, and steadier on a small fleet
// than one minute's handful of machines.
constexpr int kFereastra = 10;

struct Optiuni {
  int masini = 50;
  int trageri = 10;
  bool mic = false;
  // One scenario alone ("oprire", "lansare", "reia", "furtuni"); empty: all.
  std::string doar;
  std::string radacina;
};

// Runs every plan, as many at once as there are cores: they share nothing.
std::vector<Rezultat> RuleazaToate(const std::vector<Plan>& planuri, const Optiuni& o) {
  std::vector<Rezultat> r(planuri.size());
  std::vector<std::string> erori(planuri.size());
  std::atomic<std::size_t> urmatorul = 0;
  const auto lucreaza = [&] {
    for (std::size_t k; (k = urmatorul++) < planuri.size();) {
      auto s = Simuleaza(planuri[k], o.radacina);
      if (s) {
        r[k] = std::move(*s);
      } else {
        erori[k] = s.error().text();
      }
    }
  };
  std::vector<std::thread> fire;
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < std::min<std::size_t>(n, planuri.size()); ++i)
    fire.emplace_back(lucreaza);
  for (auto& f : fire) f.join();
  for (const auto& e : erori) {
    if (!e.empty()) throw std::runtime_error(e);
  }
  return r;
}

// Per second and per 100,000 machines over minutes [de, pana): the mean and the busiest
// kFereastra minutes of `cat`.
struct Debit {
  double varf = 0, mediu = 0;
};
Debit Masoara(const Rezultat& r, int masini, int de, int pana,
              const std::function<double(const Minut&)>& cat) {
  const double s = kFlota / masini / 60;
  pana = std::min<int>(pana, static_cast<int>(r.minute.size()));
  Debit d;
  for (int t = de; t < pana; ++t) d.mediu += cat(r.minute[static_cast<std::size_t>(t)]) * s;
  d.mediu /= std::max(1, pana - de);
  for (int t = de; t + kFereastra <= pana; ++t) {
    double f = 0;
    for (int u = t; u < t + kFereastra; ++u) f += cat(r.minute[static_cast<std::size_t>(u)]) * s;
    d.varf = std::max(d.varf, f / kFereastra);
  }
  return d;
}
double Manifeste(const Minut& m) {
  return m.manifeste;
}
double Cereri(const Minut& m) {
  return m.manifeste + m.pachete;
}
double MiB(const Minut& m) {
  return static_cast<double>(m.octetiPachete) / (1 << 20);
}

// The median and the 10-90 % range of the draws' figures.
struct Interval {
  double mediana = 0, jos = 0, sus = 0, minim = 0, maxim = 0;
};
Interval Distributie(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const auto la = [&](double q) {
    const double poz = q * static_cast<double>(v.size() - 1);
    const auto i = static_cast<std::size_t>(poz);
    const double f = poz - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
  };
  return {la(0.5), la(0.1), la(0.9), v.front(), v.back()};
}
std::string Text(const Interval& i, const char* format) {
  const std::string f = std::string(format) + " (10-90 %%: " + format + " to " + format + ")";
  return bench::F(f.c_str(), i.mediana, i.jos, i.sus);
}

// The draws' runs as one fleet: a small fleet's peak of 10 minutes is mostly chance, which the
// draws together make smaller.
Rezultat Contopit(const std::vector<Rezultat>& rulari) {
  Rezultat c;
  for (const Rezultat& x : rulari) {
    c.minute.resize(std::max(c.minute.size(), x.minute.size()));
    for (std::size_t t = 0; t < x.minute.size(); ++t) {
      Minut& m = c.minute[t];
      m.manifeste += x.minute[t].manifeste;
      m.pachete += x.minute[t].pachete;
      m.octetiPachete += x.minute[t].octetiPachete;
    }
  }
  return c;
}

// A ratio: all draws as one fleet (the figure and the verdict), and each draw's own (the range).
struct Raport {
  double toate = 0;
  Interval trageri;
};
Raport Raporteaza(const std::vector<Rezultat>& rulari, const std::vector<Rezultat>& linistite,
                  const std::function<double(const Rezultat&, const Rezultat&)>& f) {
  std::vector<double> v;
  for (std::size_t d = 0; d < rulari.size(); ++d) v.push_back(f(rulari[d], linistite[d]));
  return {f(Contopit(rulari), Contopit(linistite)), Distributie(std::move(v))};
}
std::string Text(const Raport& r, int masini, std::size_t trageri) {
  return bench::F("%.2f, the draws as one fleet of %zu; each draw %.2f (10-90 %%: %.2f to %.2f)",
                  r.toate, static_cast<std::size_t>(masini) * trageri, r.trageri.mediana,
                  r.trageri.jos, r.trageri.sus);
}

// The peak over the mean that chance alone gives: `n` downloads at random minutes of a day,
// spread as evenly as a rollout could spread them (the median of 101 tries).
double VarfLaIntamplare(std::int64_t n) {
  if (n <= 0) return 0;
  std::mt19937_64 a(42);
  std::uniform_int_distribution<int> minut(0, kZi - 1);
  std::vector<double> v;
  for (int k = 0; k < 101; ++k) {
    std::vector<int> pe(kZi, 0);
    for (std::int64_t i = 0; i < n; ++i) ++pe[static_cast<std::size_t>(minut(a))];
    int varf = 0;
    for (int t = 0; t + kFereastra <= kZi; ++t) {
      int f = 0;
      for (int u = t; u < t + kFereastra; ++u) f += pe[static_cast<std::size_t>(u)];
      varf = std::max(varf, f);
    }
    v.push_back(varf / (static_cast<double>(n) * kFereastra / kZi));
  }
  return Distributie(v).mediana;
}

// A row: the draws' median and range as the figure, the verdict after the goal.
void Rand(const std::string& ce, const std::string& cifra, const std::string& referinta,
          std::optional<double> raport, const char* directie, const std::string& tinta,
          bool atins) {
  bench::Rand(ce, cifra, referinta, raport, directie, tinta + (atins ? ": met" : ": missed"));
}

// The draws of one kind of run: the same plan with another seed each.
std::vector<Plan> Trageri(const Optiuni& o, const std::function<Plan()>& facut) {
  std::vector<Plan> v;
  for (int d = 0; d < o.trageri; ++d) {
    Plan p = facut();
    p.Samanta = static_cast<std::uint64_t>(d + 1);
    v.push_back(std::move(p));
  }
  return v;
}

Publicare Noua(int la, std::optional<int> ore) {
  return {.Seq = 2, .EmisLaMinut = la, .Canal = kNoua, .OreEtapa = ore};
}

// The runs, by name. Minute 0 is Monday 00:00; the always-on machines come on during the first 6
// hours, so their manifest downloads are spread as in a fleet that has run for a while.
constexpr int kLansare = 10 * 60;                // the release day: 10:00 on Monday
constexpr int kNoapte = kZi + 2 * 60;            // the release at night: 2:00 on Tuesday
constexpr int kPatch = kZi + 3 * 60;             // the patch night: 3:00 on Tuesday
constexpr int kAcoperire = kLansare + 3 * kZi;   // coverage is read 3 days after the release
constexpr int kOprire = 12 * 60;                 // the pause, 2 hours into the rollout
constexpr int kRau = 8 * 60, kRauPana = 9 * 60;  // an hour of a refusing or busy server

struct Runde {
  std::vector<Rezultat> linistit, lansare, oprire, reia, reiaData, furtuni;
};

// The quiet day is also the release at night: nothing happens before 2:00 on Tuesday.
Plan Linistit(const Optiuni& o) {
  Plan p;
  p.Masini = o.masini;
  p.Minute = kNoapte + kZi;
  p.Publicat = [](int t) { return t < kNoapte ? Publicare{} : Noua(kNoapte, 24); };
  return p;
}
Plan Lansare(const Optiuni& o) {
  Plan p;
  p.Masini = o.masini;
  p.Minute = kAcoperire;
  p.lume.NoapteaPatch = kPatch;
  p.Publicat = [](int t) { return t < kLansare ? Publicare{} : Noua(kLansare, 24); };
  return p;
}
// A faulty release paused after 2 hours; five times the fleet, since few machines start it.
Plan Oprire(const Optiuni& o) {
  Plan p;
  p.Masini = 5 * o.masini;
  p.Inceput = 6 * 60;
  p.Minute = 14 * 60;
  p.Defecta = kNoua;
  p.Publicat = [](int t) {
    if (t < kLansare) return Publicare{};
    Publicare pub = Noua(kLansare, 24);
    if (t >= kOprire) {
      pub.Seq = 3;
      pub.OpritLaMinut = kOprire;
    }
    return pub;
  };
  return p;
}
Plan Reia(const Optiuni& o, bool data) {
  Plan p;
  p.Masini = o.masini;
  p.Minute = kRauPana + 30;
  p.Publicat = [](int) { return Publicare{}; };
  p.Raspunde = [](int t) { return t >= kRau && t < kRauPana ? Raspuns::Ocupat : Raspuns::Normal; };
  if (data) p.ReiaDupaLaMinut = kRauPana;  // an HTTP date: the hour the hold began, plus one
  // The always-on machines restarted together in the middle of the hold, as a patch night does
  // them: what the server said must outlive the service's process.
  p.lume.NoapteaPatch = kRau + 30;
  return p;
}
// The manifest refused for an hour, then a release whose rollback package does not match.
Plan Furtuni(const Optiuni& o) {
  Plan p;
  p.Masini = o.masini;
  p.Minute = 14 * 60;
  p.IntoarcereStricata = true;
  p.Publicat = [](int t) { return t < kLansare ? Publicare{} : Noua(kLansare, 24); };
  p.Raspunde = [](int t) {
    return t >= kRau && t < kRauPana ? Raspuns::SemnaturaRea : Raspuns::Normal;
  };
  return p;
}

std::string Scara(const Optiuni& o, int masini) {
  return bench::F("fleet sim, %d draws of %d machines scaled to 100,000", o.trageri, masini);
}

// Over the draws: f(the run, its quiet day).
std::vector<double> PeTrageri(const std::vector<Rezultat>& rulari, const Runde& r,
                              const std::function<double(const Rezultat&, const Rezultat&)>& f) {
  std::vector<double> v;
  for (std::size_t d = 0; d < rulari.size(); ++d) v.push_back(f(rulari[d], r.linistit[d]));
  return v;
}

void Oprire(const Optiuni& o, const Runde& r) {
  const int masini = 5 * o.masini;
  const auto intarziere = PeTrageri(r.oprire, r, [](const Rezultat& x, const Rezultat&) {
    return static_cast<double>(std::max(0, x.ultimaPornireDefecta - kOprire));
  });
  const Interval i = Distributie(intarziere);
  Rand(Scara(o, masini) +
           ", halt: a faulty release in 24-hour stages paused at 12:00, the last start of it "
           "after the pause reached the server (to 14:00)",
       Text(i, "%.0f min") + bench::F(", latest %.0f min", i.maxim), "20 min + the cache's 5",
       std::nullopt, "lower is better", "goal latest <= 25 min", i.maxim <= 25);
  const double atinsa = 100.0 * (kOprire - kLansare) / (24 * 60);
  const Interval c = Distributie(PeTrageri(r.oprire, r, [&](const Rezultat& x, const Rezultat&) {
    return 100.0 * x.instalariDefecta / masini;
  }));
  Rand(Scara(o, masini) + ", halt: machines that installed the paused version", Text(c, "%.1f %%"),
       bench::F("share reached %.1f %%", atinsa), c.mediana / atinsa, "lower is better",
       bench::F("goal <= %.1f %%", atinsa + 1), c.mediana <= atinsa + 1);
}

void Lansare(const Optiuni& o, const Runde& r) {
  const std::size_t n = r.lansare.size();
  // Package MiB/s: the busiest 10 minutes over the mean of the rollout's 24 hours, against what
  // chance alone gives as many downloads spread evenly.
  const auto forma = [](int de) {
    return [de](const Rezultat& x, const Rezultat&) {
      const Debit d = Masoara(x, 1, de, de + kZi, MiB);
      return d.mediu > 0 ? d.varf / d.mediu : 0;
    };
  };
  const auto pachete = [](const std::vector<Rezultat>& rulari, int de) {
    std::int64_t k = 0;
    for (const Rezultat& x : rulari) {
      for (int t = de; t < de + kZi && t < static_cast<int>(x.minute.size()); ++t) {
        k += x.minute[static_cast<std::size_t>(t)].octetiPachete / kOctetiPachet;
      }
    }
    return k;
  };
  const auto randForma = [&](const std::vector<Rezultat>& rulari, int de, const char* cand) {
    const Raport f = Raporteaza(rulari, r.linistit, forma(de));
    Rand(Scara(o, o.masini) + ", load shape: release " + cand +
             " in 24-hour stages, peak 10-minute package MiB/s over the rollout's 24-hour mean",
         Text(f, o.masini, n),
         bench::F("chance alone, as many downloads spread evenly: %.2f",
                  VarfLaIntamplare(pachete(rulari, de))),
         f.toate, "lower is better", "goal <= 3", f.toate <= 3);
  };
  randForma(r.lansare, kLansare, "at 10:00 (the release day)");
  randForma(r.linistit, kNoapte, "at 2:00 (the morning after)");
  // Manifest requests: the rollout's busiest 10 minutes against the quiet day's (the office
  // machines coming on at 8:00), and the hour after the patch night against the same hour of a
  // night without one.
  const Raport m = Raporteaza(r.lansare, r.linistit, [](const Rezultat& x, const Rezultat& q) {
    const double liniste = Masoara(q, 1, 6 * 60, kNoapte, Manifeste).varf;
    return liniste > 0 ? Masoara(x, 1, kLansare, kLansare + kZi, Manifeste).varf / liniste : 0;
  });
  Rand(Scara(o, o.masini) +
           ", load shape: peak 10-minute manifest requests/s in the rollout's first 24 hours over "
           "a quiet day's peak",
       Text(m, o.masini, n), "the quiet day's busiest 10 minutes", m.toate, "lower is better",
       "goal <= 2", m.toate <= 2);
  const Raport patch = Raporteaza(r.lansare, r.linistit, [](const Rezultat& x, const Rezultat& q) {
    const double liniste = Masoara(q, 1, 3 * 60, 4 * 60, Manifeste).mediu;
    return liniste > 0 ? Masoara(x, 1, kPatch, kPatch + 60, Manifeste).mediu / liniste : 0;
  });
  Rand(Scara(o, o.masini) +
           ", load shape: manifest requests/s in the hour after the 03:00 patch-night restart of "
           "every always-on machine",
       Text(patch, o.masini, n), "the same hour of a night without it", patch.toate,
       "lower is better", "goal <= 2", patch.toate <= 2);
  // Coverage, 3 days on, of the machines on at least 4 hours a day.
  const Interval c = Distributie(PeTrageri(r.lansare, r, [](const Rezultat& x, const Rezultat&) {
    return 100.0 * x.minute[static_cast<std::size_t>(kAcoperire - 1)].peTintaZilnic /
           std::max(1, x.zilnice);
  }));
  Rand(Scara(o, o.masini) +
           ", coverage: machines on at least 4 hours a day that run the new version 3 days "
           "after a release in 24-hour stages",
       Text(c, "%.1f %%") + bench::F(", lowest %.1f %%", c.minim),
       "busy agents, skewed clocks, restarts included", std::nullopt, "higher is better",
       "goal >= 95 %", c.mediana >= 95);
  // The package missing for the first 30 minutes.
  const Raport lipsa = Raporteaza(r.lansare, r.linistit, [](const Rezultat& x, const Rezultat& q) {
    const double liniste = Masoara(q, 1, kLansare, kLansare + 60, Cereri).varf;
    return liniste > 0 ? Masoara(x, 1, kLansare, kLansare + 60, Cereri).varf / liniste : 0;
  });
  Rand(Scara(o, o.masini) +
           ", storms: the new version's package missing (404) for 30 minutes, peak 10-minute "
           "requests/s 10:00-11:00",
       Text(lipsa, o.masini, n), "the same hour of the quiet day", lipsa.toate, "lower is better",
       "goal <= 2", lipsa.toate <= 2);
}

void Reia(const Optiuni& o, const Runde& r) {
  const auto randuri = [&](const std::vector<Rezultat>& rulari, const std::string& cum) {
    const Interval devreme =
        Distributie(PeTrageri(rulari, r, [](const Rezultat& x, const Rezultat&) {
          return static_cast<double>(x.cereriPreaDevreme);
        }));
    Rand(Scara(o, o.masini) + ", server control: 503 8:00-9:00 with Retry-After " + cum +
             ", the always-on machines restarted at 8:30: requests sooner than it said (per "
             "draw, not scaled)",
         Text(devreme, "%.0f") + bench::F(", most %.0f", devreme.maxim), "none", std::nullopt,
         "lower is better", "goal 0", devreme.maxim == 0);
    // After the hold: from 9:00 until 10 minutes past the last hold given.
    const Raport dupa = Raporteaza(rulari, r.linistit, [](const Rezultat& x, const Rezultat& q) {
      const double liniste = Masoara(q, 1, kRauPana, kRauPana + 20, Manifeste).varf;
      return liniste > 0 ? Masoara(x, 1, kRauPana, kRauPana + 20, Manifeste).varf / liniste : 0;
    });
    Rand(Scara(o, o.masini) + ", server control: Retry-After " + cum +
             ", peak 10-minute manifest requests/s 9:00-9:20",
         Text(dupa, o.masini, rulari.size()), "the same minutes of the quiet day", dupa.toate,
         "lower is better", "goal <= 2", dupa.toate <= 2);
  };
  randuri(r.reia, "600");
  randuri(r.reiaData, "an HTTP date (9:00)");
}

void Furtuni(const Optiuni& o, const Runde& r) {
  const auto rand = [&](const std::string& ce, int de, int pana) {
    const Raport i = Raporteaza(r.furtuni, r.linistit, [&](const Rezultat& x, const Rezultat& q) {
      const double liniste = Masoara(q, 1, de, pana, Cereri).varf;
      return liniste > 0 ? Masoara(x, 1, de, pana, Cereri).varf / liniste : 0;
    });
    Rand(Scara(o, o.masini) + ", storms: " + ce, Text(i, o.masini, r.furtuni.size()),
         "the same hours of the quiet day", i.toate, "lower is better", "goal <= 2", i.toate <= 2);
  };
  rand("manifest refused (bad signature) 8:00-9:00, peak 10-minute requests/s 8:00-9:30", kRau,
       kRauPana + 30);
  rand(
      "a release at 10:00 whose rollback package does not match, peak 10-minute requests/s "
      "10:30-14:00",
      kLansare + 30, 14 * 60);
}

// The test command's run: a tiny fleet, a release at 7:00 without stages; every machine must
// run it by 14:00, when each has downloaded a manifest since.
int Mic(const Optiuni& o) {
  Plan p;
  p.Masini = 8;
  p.Inceput = 6 * 60;
  p.Minute = 14 * 60;
  // Machines that are all on at 13:00, and agents idle long enough; the rest of the world as is.
  p.lume.CeasInapoiOZi = false;
  p.lume.Rar = 0;
  p.lume.JumatateDeZi = 0;
  p.lume.OcupatLung = 0;
  p.Publicat = [](int t) { return t < 7 * 60 ? Publicare{} : Noua(7 * 60, std::nullopt); };
  Optiuni m = o;
  m.trageri = 2;
  const auto r = RuleazaToate(Trageri(m, [&] { return p; }), m);
  for (const Rezultat& x : r) {
    const Minut& ultim = x.minute.back();
    std::printf("tiny fleet: %d of %d machines run %s at 14:00 (%lld cycles)\n",
                ultim.peTintaZilnic, x.zilnice, kNoua, static_cast<long long>(x.cicluri));
    if (ultim.peTintaZilnic != x.zilnice) {
      std::fprintf(stderr, "bench_flota: the tiny fleet did not converge\n");
      return 1;
    }
  }
  return 0;
}

Optiuni Citeste(int argc, char** argv) {
  Optiuni o;
  o.mic = bench::ScoateMic(argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--masini") o.masini = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--trageri") o.trageri = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--doar") o.doar = argv[i + 1];
  }
  // Thousands of small files written every minute: memory beats a disk.
  o.radacina = std::filesystem::is_directory("/dev/shm")
                   ? "/dev/shm"
                   : std::filesystem::temp_directory_path().string();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Optiuni o = Citeste(argc, argv);
    const auto jurnal = Mut();
    const std::clock_t cpu = std::clock();
    const auto inceput = std::chrono::steady_clock::now();
    if (o.mic) return Mic(o);
    std::fprintf(stderr,
                 "fleet of %d machines, %d draws; packages counted as 100 MiB, figures per "
                 "100,000 machines\n",
                 o.masini, o.trageri);
    const auto vrea = [&](const char* nume) { return o.doar.empty() || o.doar == nume; };
    // One list of every run, the longest first, so that the cores stay busy to the end.
    std::vector<Plan> planuri;
    const auto adauga = [&](bool da, const std::function<Plan()>& f) {
      const std::size_t de = planuri.size();
      if (da) {
        for (auto& p : Trageri(o, f)) planuri.push_back(std::move(p));
      }
      return std::pair(de, planuri.size());
    };
    const auto iLansare = adauga(vrea("lansare"), [&] { return Lansare(o); });
    const auto iLinistit = adauga(true, [&] { return Linistit(o); });
    const auto iOprire = adauga(vrea("oprire"), [&] { return Oprire(o); });
    const auto iFurtuni = adauga(vrea("furtuni"), [&] { return Furtuni(o); });
    const auto iReia = adauga(vrea("reia"), [&] { return Reia(o, false); });
    const auto iReiaData = adauga(vrea("reia"), [&] { return Reia(o, true); });
    auto toate = RuleazaToate(planuri, o);
    std::int64_t cicluri = 0;
    for (const auto& x : toate) cicluri += x.cicluri;
    const auto parte = [&](std::pair<std::size_t, std::size_t> i) {
      return std::vector<Rezultat>(std::make_move_iterator(toate.begin() + i.first),
                                   std::make_move_iterator(toate.begin() + i.second));
    };
    Runde r{parte(iLinistit), parte(iLansare),  parte(iOprire),
            parte(iReia),     parte(iReiaData), parte(iFurtuni)};
    if (vrea("oprire")) Oprire(o, r);
    if (vrea("lansare")) Lansare(o, r);
    if (vrea("reia")) Reia(o, r);
    if (vrea("furtuni")) Furtuni(o, r);
    // The CPU of every thread: the runs go on at once.
    const double secunde = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    const double perete =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inceput).count();
    platforma::SeteazaIesireaJurnalului(jurnal);
    bench::Rand(
        bench::F("fleet sim, %d draws of %d machines: simulation speed", o.trageri, o.masini),
        bench::F("%.0f machine-cycles per CPU second (%lld cycles, %.0f s CPU, %.0f s "
                 "wall)",
                 static_cast<double>(cicluri) / std::max(secunde, 1e-9),
                 static_cast<long long>(cicluri), secunde, perete),
        "", std::nullopt, "information", "");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_flota: %s\n", e.what());
    return 1;
  }
}
