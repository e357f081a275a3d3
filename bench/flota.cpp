// The simulated fleet: fake machines around the real cycle, one simulated server behind a cache,
// virtual time.
#include "bench/flota.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "actualizare/ciclu.h"
#include "actualizare/garda.h"
#include "actualizare/mediu.h"
#include "actualizare/stare.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/jurnal.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare.h"

namespace bench::flota {
namespace {

using namespace std::chrono_literals;
using actualizare::Eroare;
using actualizare::ManifestDescarcat;
using actualizare::Pachet;
using actualizare::Poate;
using actualizare::Timp;
using platforma::Json;
using Aleator = std::mt19937_64;

// Monday 2026-12-07, 00:00 UTC.
constexpr std::int64_t kInceput = 1796601600;

Timp LaMinut(int t) {
  return Timp::DinUnix(kInceput + std::int64_t{t} * 60);
}

// "Mon, 07 Dec 2026 09:00:00 GMT"
std::string DataHttp(int t) {
  const std::time_t s = static_cast<std::time_t>(kInceput + std::int64_t{t} * 60);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

std::string Continut(const std::string& v) {
  return "instalator " + v + std::string(200, 'x');
}

int Intre(Aleator& a, int de, int pana) {  // [de, pana)
  return std::uniform_int_distribution<int>(de, pana - 1)(a);
}

// Exactly round(n * parte) of n machines, chosen at random: a small fleet keeps its shares.
std::vector<bool> Alese(int n, double parte, Aleator& a) {
  std::vector<bool> v(static_cast<std::size_t>(n), false);
  const auto k = std::min<std::size_t>(v.size(), static_cast<std::size_t>(n * parte + 0.5));
  std::fill_n(v.begin(), k, true);
  std::shuffle(v.begin(), v.end(), a);
  return v;
}

// Thousands of cycles log nothing worth keeping.
struct JurnalMut : platforma::IesireJurnal {
  void scrie(std::string_view) override {}
};

// The server and the cache in front of it: what is published and how it answers this minute, and
// what it was asked, by whom, and whether sooner than it said.
class Server {
 public:
  Server(const Plan& p, Rezultat& r, Aleator& a)
      : plan_(p),
        r_(r),
        fazaCache_(Intre(a, 0, std::max(1, p.lume.CacheMinute))),
        nuInainte_(static_cast<std::size_t>(p.Masini), INT_MIN) {}

  void LaMinutul(int t) {
    t_ = t;
    raspuns_ = plan_.Raspunde(t);
    pub_ = plan_.Publicat(t);
    if (pub_.Seq > 1) aparut_.try_emplace(pub_.Canal, t);
  }
  const suport::PerecheEd25519& Cheie() const { return cheie_; }
  int Acum() const { return t_; }

  Poate<ManifestDescarcat> Manifest(int masina) {
    ++minut().manifeste;
    if (auto e = Cerere(masina)) return platforma::Esec(*e);
    // The cache took the manifest at its last refresh and the signature a minute after it.
    const int c = std::max(1, plan_.lume.CacheMinute);
    const int laManifest = t_ - Rest(t_ - fazaCache_, c);
    const int laSemnatura = t_ - Rest(t_ - fazaCache_ - 1, c);
    const Semnat& m = Semnatul(plan_.Publicat(laManifest));
    if (raspuns_ == Raspuns::SemnaturaRea) return ManifestDescarcat{m.octeti, m.stricata};
    return ManifestDescarcat{m.octeti, Semnatul(plan_.Publicat(laSemnatura)).semnatura};
  }
  Poate<void> Pachet(const Pachet& p, const std::string& dest, int masina) {
    ++minut().pachete;
    if (auto e = Cerere(masina)) return platforma::Esec(*e);
    const std::string v = p.Cale.substr(14, p.Cale.find('/', 14) - 14);
    if (auto i = aparut_.find(v); i != aparut_.end() && t_ < i->second + plan_.lume.LipsaMinute) {
      return platforma::Esec("pachetul " + v + ": 404 Not Found");
    }
    const bool stricat = plan_.IntoarcereStricata && v == kVeche;
    suport::ScrieFisierTest(dest, stricat ? Continut(v) + "?" : Continut(v));
    minut().octetiPachete += kOctetiPachet;
    return {};
  }

 private:
  struct Semnat {
    std::string octeti, semnatura, stricata;
  };
  static int Rest(int a, int b) { return ((a % b) + b) % b; }
  Minut& minut() { return r_.minute[static_cast<std::size_t>(t_)]; }

  // Counts a request that came sooner than this machine was told; a busy server's answer.
  std::optional<Eroare> Cerere(int masina) {
    int& nuInainte = nuInainte_[static_cast<std::size_t>(masina)];
    if (t_ < nuInainte) ++r_.cereriPreaDevreme;
    if (raspuns_ != Raspuns::Ocupat) return {};
    Eroare e("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
    if (plan_.ReiaDupaLaMinut) {
      e.cuDetaliu(DataHttp(*plan_.ReiaDupaLaMinut));
      nuInainte = *plan_.ReiaDupaLaMinut;
    } else {
      e.cuDetaliu(std::to_string(plan_.ReiaDupaSecunde));
      nuInainte = t_ + (plan_.ReiaDupaSecunde + 59) / 60;
    }
    return e;
  }

  const Semnat& Semnatul(const Publicare& pub) {
    if (auto i = semnate_.find(pub.Seq); i != semnate_.end()) return i->second;
    Json m = {{"schema", 1},
              {"seq", pub.Seq},
              {"emis_la", LaMinut(pub.EmisLaMinut).rfc3339()},
              {"canale", {{"toti", pub.Canal}}},
              {"minim", kVeche},
              {"retrase", pub.Retrase}};
    for (const std::string v : {kVeche, kNoua, kUrmatoarea}) {
      const std::string c = Continut(v);
      const Json p = {{"cale", "rudad-evorizo/" + v + "/setup.exe"},
                      {"sha256", suport::Sha256Hex(c)},
                      {"octeti", c.size()}};
      m["versiuni"][v] = {{"windows", p}, {"mac", p}};
    }
    if (pub.OreEtapa) {
      Json e = {{"inceput", LaMinut(pub.EmisLaMinut).rfc3339()}, {"ore", *pub.OreEtapa}};
      if (pub.OpritLaMinut) e["oprit_la"] = LaMinut(*pub.OpritLaMinut).rfc3339();
      m["versiuni"][pub.Canal]["etapa"] = e;
    }
    const std::string doc = m.dump();
    return semnate_
        .emplace(pub.Seq, Semnat{doc, suport::SemnaturaB64(cheie_, doc),
                                 suport::SemnaturaB64(cheie_, doc + " ")})
        .first->second;
  }

  const Plan& plan_;
  Rezultat& r_;
  int fazaCache_;
  std::vector<int> nuInainte_;         // by machine: the minute before which it was told not to ask
  std::map<std::string, int> aparut_;  // when each new channel version first appeared
  suport::PerecheEd25519 cheie_ = suport::GenereazaPereche();
  std::map<std::uint64_t, Semnat> semnate_;
  Publicare pub_;
  Raspuns raspuns_ = Raspuns::Normal;
  int t_ = 0;
};

enum class Program { Birou, JumatateDeZi, Rar, Mereu };

// Who a machine is, drawn for the run: its hours, its agent's busy hours, its clock, its crashes
// and its identity.
struct Fire {
  Program program = Program::Mereu;
  int pornesteLa = 0, opresteLa = kZi;  // minutes of the day (Mereu: the first minute on, once)
  int ocupatDe = 0, ocupatMinute = 30;  // the agent's long stretch each day; none: 30 of 180
  bool ocupatLung = false;
  int prabusireLa = -1;  // minute of the day the service crashes; -1: never
  int decalajMinute = 0;
  std::optional<int> corectatLa;  // from this minute on the clock is right (moved back)
  // What the machine tells the cycle about itself: its identifier (empty: none can be read) and
  // its computer's name.
  std::string identificator, nume;
};

std::vector<Fire> Trage(const Plan& p, Aleator& a) {
  const Lume& l = p.lume;
  const int n = p.Masini;
  std::vector<Fire> f(static_cast<std::size_t>(n));
  // The hours: the shares in turn, over the machines in a random order.
  std::vector<int> ordine(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) ordine[static_cast<std::size_t>(i)] = i;
  std::shuffle(ordine.begin(), ordine.end(), a);
  const auto numar = [&](double parte) { return static_cast<int>(n * parte + 0.5); };
  const int birou = numar(l.DinBirou), jumatate = numar(l.JumatateDeZi), rar = numar(l.Rar);
  for (int k = 0; k < n; ++k) {
    Fire& m = f[static_cast<std::size_t>(ordine[static_cast<std::size_t>(k)])];
    if (k < birou) {
      m.program = Program::Birou;
      m.pornesteLa = 8 * 60 + Intre(a, 0, 30);
      m.opresteLa = 18 * 60 + Intre(a, 0, 30);
    } else if (k < birou + jumatate) {
      m.program = Program::JumatateDeZi;
      m.pornesteLa = Intre(a, 9 * 60, 15 * 60);
      m.opresteLa = m.pornesteLa + Intre(a, 4 * 60, 6 * 60 + 1);
    } else if (k < birou + jumatate + rar) {
      m.program = Program::Rar;
      m.pornesteLa = Intre(a, 8 * 60, 20 * 60);
      m.opresteLa = m.pornesteLa + Intre(a, 30, 91);
    } else {
      m.program = Program::Mereu;
      m.pornesteLa = p.Inceput + Intre(a, 0, 6 * 60);
    }
  }
  const auto lung = Alese(n, l.OcupatLung, a), prabusite = Alese(n, l.Prabusite, a);
  const auto decalate = Alese(n, l.CeasDecalat, a);
  std::uniform_real_distribution<double> logaritm(std::log(2.0), std::log(180.0));
  for (int i = 0; i < n; ++i) {
    Fire& m = f[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    m.ocupatLung = lung[k];
    m.ocupatDe = lung[k] ? Intre(a, 8 * 60, 14 * 60) : Intre(a, 0, 180);
    m.ocupatMinute = lung[k] ? Intre(a, 3 * 60, 8 * 60 + 1) : 30;
    if (prabusite[k]) m.prabusireLa = Intre(a, 0, kZi);
    if (decalate[k]) {
      m.decalajMinute = static_cast<int>(std::exp(logaritm(a))) * (Intre(a, 0, 2) ? 1 : -1);
    }
  }
  if (l.CeasInapoiOZi && n > 0) {
    Fire& m = f[static_cast<std::size_t>(Intre(a, 0, n))];
    m.decalajMinute = kZi;
    m.corectatLa = p.Inceput + Intre(a, 0, 12 * 60);
  }
  // Identities: every machine its own, but some read none and cloned pools share one.
  const std::string s = std::to_string(p.Samanta);
  const auto faraId = Alese(n, l.FaraIdentificator, a);
  const auto clone = Alese(n, l.Clonate, a);
  int clonate = 0;
  for (int i = 0; i < n; ++i) {
    Fire& m = f[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    m.nume = "PC-" + s + "-" + std::to_string(i);
    if (faraId[k]) {
      m.identificator = "";
    } else if (clone[k]) {
      m.identificator = "clona-" + s + "-" + std::to_string(clonate++ / 10);
    } else {
      m.identificator = "masina-" + s + "-" + std::to_string(i);
    }
  }
  return f;
}

// What the service keeps in memory from one cycle to the next, and a restart forgets; what it
// keeps in the data folder survives.
struct MemorieServiciu {
  actualizare::RabdareServer rabdare;
};

// One machine: its folder, its service's memory, its agent, and a guard that installs at once
// (the next cycle runs the target).
class Masina : public actualizare::Mediu {
 public:
  Masina(Server& s, const std::string& dir, int i, Fire f) : server_(s), i_(i), f_(std::move(f)) {
    cfg_.Director = dir;
    std::filesystem::create_directories(platforma::CaleDin(dir));
    cfg_.Chei = {s.Cheie().publica};
    cfg_.VersiuneInstalata = [this] { return instalata; };
  }

  // Whether the service runs at minute `t` (real time).
  bool Pornita(int t, const Lume& l) const {
    const int m = t % kZi;
    if (m == f_.prabusireLa) return false;
    switch (f_.program) {
      case Program::Mereu:
        if (l.NoapteaPatch && t >= *l.NoapteaPatch && t < *l.NoapteaPatch + 3) return false;
        return t >= f_.pornesteLa;
      default:
        return m >= f_.pornesteLa && m < f_.opresteLa;
    }
  }
  bool Zilnica() const { return f_.program != Program::Rar; }

  // One simulated minute; false when the service does not run.
  Poate<bool> Minut(int t, const Plan& p, Rezultat& r) {
    if (!Pornita(t, p.lume)) {
      pornita_ = false;
      return false;
    }
    if (!pornita_) {  // the service starts: a new process, nothing of the last one's memory
      memorie_ = std::make_unique<MemorieServiciu>();
      cfg_.Rabdare = &memorie_->rabdare;
    }
    pornita_ = true;
    t_ = t;
    const bool corectat = f_.corectatLa && t >= *f_.corectatLa;
    acum_ = LaMinut(t).plus(std::chrono::minutes(corectat ? 0 : f_.decalajMinute));
    if (garda_) {
      instalata = *garda_;
      if (instalata == p.Defecta && !aveaDefecta_) {
        aveaDefecta_ = true;
        ++r.instalariDefecta;
      }
      if (auto e = actualizare::IncheieGarda(platforma::Alatura(cfg_.Director, "stare.json"),
                                             *garda_, {actualizare::faza::kReusit, ""}, acum_);
          !e) {
        return platforma::Esec(e.error());
      }
      garda_.reset();
    }
    const int zi = t % kZi;
    const bool ocupat = f_.ocupatLung ? zi >= f_.ocupatDe && zi < f_.ocupatDe + f_.ocupatMinute
                                      : (zi + f_.ocupatDe) % 180 < f_.ocupatMinute;
    if (ocupat) ocupatLa_ = acum_;
    defecta_ = &p.Defecta;
    rezultat_ = &r;
    ++cicluri;
    actualizare::Ciclu(*this, cfg_, acum_);
    return true;
  }

  Poate<void> Descarca(const Pachet& p, const std::string& dest) override {
    std::filesystem::create_directories(platforma::CaleDin(platforma::DirectorulLui(dest)));
    return server_.Pachet(p, dest, i_);
  }
  Poate<ManifestDescarcat> DescarcaManifest() override { return server_.Manifest(i_); }
  Poate<void> PornesteGarda(const std::string& tinta, const std::string&,
                            const std::string&) override {
    garda_ = tinta;
    if (tinta == *defecta_) {
      rezultat_->ultimaPornireDefecta = std::max(rezultat_->ultimaPornireDefecta, t_);
    }
    return {};
  }
  std::string Sistem() override { return "windows"; }
  actualizare::StareAgent StareAgentului() override {
    return {.Ruleaza = true, .Ocupat = ocupatLa_ == acum_ ? 1 : 0, .UltimaCerereLa = ocupatLa_};
  }
  std::pair<std::string, std::string> TintaBrokerului() override { return {}; }
  Poate<void> VerificaSemnaturaSistemului(const std::string&) override { return {}; }
  // The machine's identity as the cycle asks for it: where the cycle's questions about who the
  // machine is change, only these two change.
  std::string IdentificatorulMasinii() override { return f_.identificator; }
  std::string NumeleCalculatorului() { return f_.nume; }

  std::string instalata = kVeche;
  std::int64_t cicluri = 0;

 private:
  Server& server_;
  int i_;
  Fire f_;
  actualizare::Config cfg_;
  std::unique_ptr<MemorieServiciu> memorie_;
  Timp acum_, ocupatLa_;
  std::optional<std::string> garda_;
  const std::string* defecta_ = nullptr;
  Rezultat* rezultat_ = nullptr;
  int t_ = 0;
  bool pornita_ = false, aveaDefecta_ = false;
};

// A folder of its own under `radacina`, removed with everything in it.
struct Folder {
  explicit Folder(const std::string& radacina)
      : cale(std::filesystem::path(radacina) /
             ("vidovurodore-flota-" + std::to_string(std::random_device()()))) {
    std::filesystem::remove_all(cale);
    std::filesystem::create_directories(cale);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(cale, ec);
  }
  std::filesystem::path cale;
};

}  // namespace

Poate<Rezultat> Simuleaza(const Plan& p, const std::string& radacina) {
  const Folder folder(radacina);
  Rezultat r;
  r.minute.resize(static_cast<std::size_t>(p.Minute));
  Aleator a(p.Samanta * 0x9e3779b97f4a7c15ull + 1);
  Server server(p, r, a);
  std::vector<std::unique_ptr<Masina>> masini;
  auto fire = Trage(p, a);
  for (int i = 0; i < p.Masini; ++i) {
    masini.push_back(std::make_unique<Masina>(server, (folder.cale / std::to_string(i)).string(), i,
                                              std::move(fire[static_cast<std::size_t>(i)])));
    if (masini.back()->Zilnica()) ++r.zilnice;
  }
  for (int t = p.Inceput; t < p.Minute; ++t) {
    server.LaMinutul(t);
    Minut& m = r.minute[static_cast<std::size_t>(t)];
    for (auto& masina : masini) {
      auto pornita = masina->Minut(t, p, r);
      if (!pornita) return platforma::Esec(pornita.error());
      if (*pornita) ++m.pornite;
      if (masina->instalata == p.Tinta) {
        ++m.peTinta;
        if (masina->Zilnica()) ++m.peTintaZilnic;
      }
    }
  }
  for (const auto& masina : masini) r.cicluri += masina->cicluri;
  return r;
}

std::shared_ptr<platforma::IesireJurnal> Mut() {
  return platforma::SeteazaIesireaJurnalului(std::make_shared<JurnalMut>());
}

}  // namespace bench::flota
