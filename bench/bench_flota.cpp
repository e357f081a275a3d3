// The fleet, simulated: the real cycle on N machines in virtual time against one server, in the
// situations a fleet meets (a release, a faulty release withdrawn, a refused manifest, a busy
// server, the morning after a release at night). Figures are scaled to 100,000 machines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/flota.h"
#include "bench/tabel.h"

namespace {

using namespace bench::flota;

constexpr int kZi = 24 * 60;
constexpr double kFlota = 100000;

struct Optiuni {
  int masini = 200;
  bool mic = false;
  // One scenario alone ("zi", "defecta", "ora", "dimineata", "lent"); empty: all.
  std::string doar;
  std::string radacina;
};

// Per second and per 100,000 machines, over minutes [de, pana).
struct Debit {
  double manifestVarf = 0, manifestMediu = 0, pachetVarf = 0, pachetMediu = 0;  // req/s
  double mibVarf = 0, mibMediu = 0;                                             // package MiB/s
  double pornite = 0;  // mean machines on, scaled
  int mibVarfLa = 0;   // the minute of the package peak
};

// "day 2, 08:14"
std::string Ceas(int t) {
  return bench::F("day %d %02d:%02d", t / kZi + 1, t % kZi / 60, t % 60);
}

// A peak is the busiest 10 minutes, not the busiest minute: what a server must sustain, and
// steadier on a small fleet than one minute's handful of machines.
constexpr int kFereastra = 10;

Debit Masoara(const Rezultat& r, int masini, int de, int pana) {
  const double s = kFlota / masini / 60;
  Debit d;
  pana = std::min<int>(pana, static_cast<int>(r.minute.size()));
  const auto la = [&](int t) -> const Minut& { return r.minute[static_cast<std::size_t>(t)]; };
  for (int t = de; t < pana; ++t) {
    const Minut& m = la(t);
    d.manifestMediu += m.manifeste * s;
    d.pachetMediu += m.pachete * s;
    d.mibMediu += static_cast<double>(m.octetiPachete) / (1 << 20) * s;
    d.pornite += m.pornite * kFlota / masini;
  }
  for (int t = de; t == de || t + kFereastra <= pana; ++t) {
    double manifeste = 0, pachete = 0, mib = 0;
    for (int u = t; u < std::min(pana, t + kFereastra); ++u) {
      manifeste += la(u).manifeste * s / kFereastra;
      pachete += la(u).pachete * s / kFereastra;
      mib += static_cast<double>(la(u).octetiPachete) / (1 << 20) * s / kFereastra;
    }
    d.manifestVarf = std::max(d.manifestVarf, manifeste);
    d.pachetVarf = std::max(d.pachetVarf, pachete);
    if (mib > d.mibVarf) {
      d.mibVarf = mib;
      d.mibVarfLa = t;
    }
  }
  const double n = std::max(1, pana - de);
  d.manifestMediu /= n;
  d.pachetMediu /= n;
  d.mibMediu /= n;
  d.pornite /= n;
  return d;
}

// Hours from `de` until `parte` of the fleet runs the target; nothing when never.
std::string OrePana(const Rezultat& r, int masini, int de, double parte) {
  for (std::size_t t = static_cast<std::size_t>(de); t < r.minute.size(); ++t) {
    if (r.minute[t].peTinta >= parte * masini) {
      return bench::F("%.1f h", static_cast<double>(static_cast<int>(t) - de) / 60);
    }
  }
  return "not reached";
}

std::string Text(const Debit& d) {
  return bench::F(
      "manifest %.0f/s peak, %.0f/s mean; packages %.0f/s peak, %.1f/s mean, "
      "%.0f MiB/s peak (10 minutes from %s), %.0f MiB/s mean",
      d.manifestVarf, d.manifestMediu, d.pachetVarf, d.pachetMediu, d.mibVarf,
      Ceas(d.mibVarfLa).c_str(), d.mibMediu);
}

struct Total {
  std::int64_t cicluri = 0;
};

Rezultat Ruleaza(const Plan& p, const Optiuni& o) {
  auto simulat = Simuleaza(p, o.radacina);
  if (!simulat) throw std::runtime_error(simulat.error().text());
  return std::move(*simulat);
}

// The plans of one scenario, each in a thread of its own: they share nothing.
std::vector<Rezultat> RuleazaDeodata(const std::vector<Plan>& planuri, const Optiuni& o,
                                     Total& total) {
  std::vector<std::future<Rezultat>> fire;
  for (const Plan& p : planuri) {
    fire.push_back(std::async(std::launch::async, [&p, &o] { return Ruleaza(p, o); }));
  }
  std::vector<Rezultat> r;
  for (auto& f : fire) {
    r.push_back(f.get());
    total.cicluri += r.back().cicluri;
  }
  return r;
}

std::string Scara(const Optiuni& o) {
  return bench::F("fleet sim, %d machines scaled to 100,000", o.masini);
}

// The new version published at minute `lansare`, in stages over `ore` hours or at once, the
// fleet simulated over [inceput, minute).
Plan Lansare(const Optiuni& o, int lansare, int inceput, int minute, std::optional<int> ore) {
  Plan p;
  p.Masini = o.masini;
  p.Inceput = inceput;
  p.Minute = minute;
  p.Publicat = [=](int t) {
    return t < lansare
               ? Publicare{}
               : Publicare{.Seq = 2, .EmisLaMinut = lansare, .Canal = kNoua, .OreEtapa = ore};
  };
  return p;
}

std::string OreProcente(const Rezultat& r, int masini, int de) {
  return bench::F("50%% %s, 90%% %s, 99%% %s", OrePana(r, masini, de, 0.5).c_str(),
                  OrePana(r, masini, de, 0.9).c_str(), OrePana(r, masini, de, 0.99).c_str());
}

// The goal row of a release's package peak: with stages at most a quarter of without.
void VarfulPachetelor(const std::string& ce, const Debit& cu, const Debit& fara) {
  bench::Rand(ce, bench::F("%.0f MiB/s", cu.mibVarf), bench::F("%.0f MiB/s", fara.mibVarf),
              fara.mibVarf > 0 ? std::optional(cu.mibVarf / fara.mibVarf) : std::nullopt,
              "lower is better", "goal ratio <= 0.25");
}

// A release at 10:00 on the first day, with 24-hour stages and without.
void ZiDeLansare(const Optiuni& o, Total& total) {
  const int lansare = 10 * 60, minute = o.mic ? lansare + 60 : kZi + 12 * 60;
  const auto r = RuleazaDeodata(
      {Lansare(o, lansare, 0, minute, 24), Lansare(o, lansare, 0, minute, {})}, o, total);
  const Rezultat &cu = r[0], &fara = r[1];
  const Debit dc = Masoara(cu, o.masini, lansare, static_cast<int>(cu.minute.size()));
  const Debit df = Masoara(fara, o.masini, lansare, static_cast<int>(fara.minute.size()));
  const auto ore = [&](const Rezultat& r) { return OreProcente(r, o.masini, lansare); };
  bench::Rand(Scara(o) +
                  ", release day (10:00): hours until the new version runs, "
                  "24-hour stages vs none",
              ore(cu), ore(fara), std::nullopt, "information", "");
  bench::Rand(Scara(o) + ", release day: 10:00 to 12:00 the next day, 24-hour stages vs none",
              Text(dc), Text(df), std::nullopt, "information", "");
  VarfulPachetelor(Scara(o) + ", release day: peak package MiB/s, 24-hour stages vs none", dc, df);
}

// A faulty version published at 10:00 and withdrawn at 12:00, with 24-hour stages and without.
void Defecta(const Optiuni& o, Total& total) {
  const int lansare = 10 * 60, retras = 12 * 60;
  // Few machines install it with stages, so the fleet is ten times larger here, from 6:00 (the
  // always-on machines come on until 12:00, a third of them within the two hours, as their
  // 6-hourly downloads would fall) to 13:00 (with stages no machine installs it after 12:15,
  // without none after 12:30, when the busiest agent is idle again).
  Optiuni mare = o;
  mare.masini = 10 * o.masini;
  const auto plan = [&](std::optional<int> ore) {
    Plan p;
    p.Masini = mare.masini;
    p.Inceput = o.mic ? 0 : 6 * 60;
    p.Minute = o.mic ? retras + 10 : retras + 60;
    p.Defecta = kNoua;
    p.Publicat = [=](int t) {
      if (t < lansare) return Publicare{};
      if (t < retras) {
        return Publicare{.Seq = 2, .EmisLaMinut = lansare, .Canal = kNoua, .OreEtapa = ore};
      }
      return Publicare{.Seq = 3, .EmisLaMinut = retras, .Canal = kVeche, .Retrase = {kNoua}};
    };
    return p;
  };
  const auto r = RuleazaDeodata({plan(24), plan({})}, o, total);
  const Rezultat &cu = r[0], &fara = r[1];
  const double s = kFlota / mare.masini;
  bench::Rand(Scara(mare) +
                  ", faulty release withdrawn after 2 hours: machines that installed it, "
                  "24-hour stages vs none",
              bench::F("%.0f", cu.instalariDefecta * s),
              bench::F("%.0f", fara.instalariDefecta * s),
              fara.instalariDefecta > 0
                  ? std::optional(static_cast<double>(cu.instalariDefecta) / fara.instalariDefecta)
                  : std::nullopt,
              "lower is better", "goal ratio <= 0.10");
}

// The server misbehaves from 8:00 to 9:00 on the first morning, when the office machines start.
Plan Ora(const Optiuni& o, Raspuns cum) {
  Plan p;
  p.Masini = o.masini;
  p.Minute = o.mic ? 8 * 60 + 10 : 10 * 60;
  p.Publicat = [](int) { return Publicare{}; };
  p.Raspunde = [=](int t) { return t >= 8 * 60 && t < 9 * 60 ? cum : Raspuns::Normal; };
  return p;
}

void OraProasta(const Optiuni& o, Total& total) {
  const int de = 8 * 60, pana = o.mic ? de + 10 : 9 * 60;
  const auto r = RuleazaDeodata(
      {Ora(o, Raspuns::SemnaturaRea), Ora(o, Raspuns::Ocupat), Ora(o, Raspuns::OcupatFaraReiaDupa)},
      o, total);
  const Rezultat &refuzat = r[0], &cu = r[1], &fara = r[2];
  const Debit dr = Masoara(refuzat, o.masini, de, pana);  // the whole bad hour
  const Debit dc = Masoara(cu, o.masini, de, pana);
  const Debit df = Masoara(fara, o.masini, de, pana);
  // The old rule: every machine that is on asks once a minute.
  const auto referinta = [](const Debit& d) {
    return bench::F("%.0f/s (one a machine a minute)", d.pornite / 60);
  };
  const auto cifra = [](const Debit& d) {
    return bench::F("%.0f/s mean, %.0f/s peak", d.manifestMediu, d.manifestVarf);
  };
  bench::Rand(Scara(o) + ", manifest refused (bad signature) 8:00-9:00: manifest requests/s",
              cifra(dr), referinta(dr), dr.manifestMediu / (dr.pornite / 60), "lower is better",
              "goal ratio <= 0.10");
  bench::Rand(Scara(o) +
                  ", 503 with Retry-After 600 8:00-9:00: manifest requests/s vs the old "
                  "once-a-minute rule",
              cifra(dc), referinta(dc), dc.manifestMediu / (dc.pornite / 60), "lower is better",
              "goal ratio <= 0.10");
  bench::Rand(
      Scara(o) +
          ", 503 8:00-9:00: manifest requests/s, Retry-After 600 vs no "
          "Retry-After (the client's own back-off)",
      cifra(dc), cifra(df),
      df.manifestMediu > 0 ? std::optional(dc.manifestMediu / df.manifestMediu) : std::nullopt,
      "lower is better", "goal ratio <= 0.10 (against the back-off, may not hold)");
}

// A release at 2:00 on the second night: the office machines find it in the morning.
void Dimineata(const Optiuni& o, Total& total) {
  const int lansare = kZi + 2 * 60, de = kZi + 8 * 60, minute = o.mic ? de + 30 : kZi + 14 * 60;
  // From 16:00 the day before, so that the office machines downloaded a manifest then.
  const auto r = RuleazaDeodata(
      {Lansare(o, lansare, 16 * 60, minute, 24), Lansare(o, lansare, 16 * 60, minute, {})}, o,
      total);
  const Rezultat &cu = r[0], &fara = r[1];
  const Debit dc = Masoara(cu, o.masini, de, static_cast<int>(cu.minute.size()));
  const Debit df = Masoara(fara, o.masini, de, static_cast<int>(fara.minute.size()));
  bench::Rand(Scara(o) +
                  ", morning after a release at 2:00, 8:00-14:00: stages+spread vs spread "
                  "only",
              Text(dc), Text(df), std::nullopt, "information", "");
  VarfulPachetelor(Scara(o) + ", morning after: peak package MiB/s, stages+spread vs spread only",
                   dc, df);
}

// A release at 10:00 from a server that sends at most 1,000 MiB/s to 100,000 machines, with
// 24-hour stages and without: how long downloads take when they share it.
void ServerLent(const Optiuni& o, Total& total) {
  const int lansare = 10 * 60, minute = o.mic ? lansare + 60 : kZi + 12 * 60;
  const auto plan = [&](std::optional<int> ore) {
    Plan p = Lansare(o, lansare, 0, minute, ore);
    p.CapacitateMiBs = 1000;
    return p;
  };
  const auto r = RuleazaDeodata({plan(24), plan({})}, o, total);
  const Rezultat &cu = r[0], &fara = r[1];
  const auto text = [&](const Rezultat& r) {
    const Debit d = Masoara(r, o.masini, lansare, static_cast<int>(r.minute.size()));
    return bench::F("%s; %.0f downloads at once at most, the longest %d min, %.0f MiB/s peak",
                    OreProcente(r, o.masini, lansare).c_str(), r.inCursVarf * kFlota / o.masini,
                    r.celMaiLungMinute, d.mibVarf);
  };
  bench::Rand(Scara(o) +
                  ", release day from a server sending 1,000 MiB/s: hours until the new "
                  "version runs, downloads under way, 24-hour stages vs none",
              text(cu), text(fara), std::nullopt, "information", "");
}

Optiuni Citeste(int argc, char** argv) {
  Optiuni o;
  o.mic = bench::ScoateMic(argc, argv);
  if (o.mic) o.masini = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--masini") o.masini = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--doar") o.doar = argv[i + 1];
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
    std::fprintf(stderr,
                 "fleet of %d machines (60%% office hours 8:00-18:00, 40%% always on), "
                 "packages counted as 100 MiB, figures per 100,000 machines\n",
                 o.masini);
    const auto jurnal = Mut();
    Total total;
    const std::clock_t cpu = std::clock();
    const auto ruleaza = [&](const char* nume, void (*scenariu)(const Optiuni&, Total&)) {
      if (o.doar.empty() || o.doar == nume) scenariu(o, total);
    };
    ruleaza("zi", ZiDeLansare);
    ruleaza("defecta", Defecta);
    ruleaza("ora", OraProasta);
    ruleaza("dimineata", Dimineata);
    ruleaza("lent", ServerLent);
    // The CPU of every thread: the scenarios' runs go on at once.
    const double secunde = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    platforma::SeteazaIesireaJurnalului(jurnal);
    bench::Rand(bench::F("fleet sim, %d machines: simulation speed", o.masini),
                bench::F("%.0f machine-cycles per CPU second (%lld cycles, %.1f s)",
                         static_cast<double>(total.cicluri) / std::max(secunde, 1e-9),
                         static_cast<long long>(total.cicluri), secunde),
                "", std::nullopt, "information", "");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_flota: %s\n", e.what());
    return 1;
  }
}
