// The simulated fleet: fake machines around the real cycle, one simulated server, virtual time.
#include "bench/flota.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "actualizare/ciclu.h"
#include "actualizare/garda.h"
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

// Monday 2026-12-07, 00:00 UTC.
constexpr std::int64_t kInceput = 1796601600;

Timp LaMinut(int t) {
  return Timp::DinUnix(kInceput + std::int64_t{t} * 60);
}

std::string Continut(const std::string& v) {
  return "instalator " + v + std::string(200, 'x');
}

// Thousands of cycles log nothing worth keeping.
struct JurnalMut : platforma::IesireJurnal {
  void scrie(std::string_view) override {}
};

// The server: what it publishes and how it answers this minute, and what it was asked.
class Server {
 public:
  Server(const Plan& p, std::vector<Minut>& minute) : plan_(p), minute_(minute) {}

  void LaMinutul(int t) {
    t_ = t;
    raspuns_ = plan_.Raspunde(t);
    const Publicare pub = plan_.Publicat(t);
    if (auto i = semnate_.find(pub.Seq); i != semnate_.end()) {
      curent_ = &i->second;
    } else {
      curent_ = &semnate_.emplace(pub.Seq, Semneaza(pub)).first->second;
    }
  }
  const suport::PerecheEd25519& Cheie() const { return cheie_; }

  Poate<ManifestDescarcat> Manifest() {
    ++minute_[t_].manifeste;
    if (auto e = Ocupat()) return platforma::Esec(*e);
    minute_[t_].octetiManifest += static_cast<std::int64_t>(curent_->bun.octeti.size());
    return raspuns_ == Raspuns::SemnaturaRea ? curent_->stricat : curent_->bun;
  }
  // Machine `masina` downloads a package: at once from a server as fast as asked, else sent over
  // the next minutes with its share of the capacity.
  Poate<void> Pachet(const Pachet& p, const std::string& dest, int masina) {
    ++minute_[t_].pachete;
    if (auto e = Ocupat()) return platforma::Esec(*e);
    if (plan_.CapacitateMiBs > 0) {
      auto [i, nou] = inCurs_.try_emplace(masina, InCurs{0, t_});
      i->second.ramas += kOctetiPachet;
    } else {
      minute_[t_].octetiPachete += kOctetiPachet;
    }
    const std::string v = p.Cale.substr(14, p.Cale.find('/', 14) - 14);
    suport::ScrieFisierTest(dest, Continut(v));
    return {};
  }
  // Whether machine `masina` is still downloading: its service does nothing else meanwhile.
  bool Descarca(int masina) const { return inCurs_.contains(masina); }
  // The end of the minute: the capacity shared evenly among the downloads under way, what one
  // does not need going to the others.
  void Trimite() {
    inCursVarf_ = std::max(inCursVarf_, static_cast<int>(inCurs_.size()));
    std::vector<std::pair<std::int64_t, int>> dupaRamas;
    for (const auto& [masina, d] : inCurs_) dupaRamas.emplace_back(d.ramas, masina);
    std::sort(dupaRamas.begin(), dupaRamas.end());
    double capacitate = plan_.CapacitateMiBs * 60 * plan_.Masini / 100000.0 * (1 << 20);
    for (std::size_t k = 0; k < dupaRamas.size(); ++k) {
      const auto parte =
          static_cast<std::int64_t>(capacitate / static_cast<double>(dupaRamas.size() - k));
      const auto [ramas, masina] = dupaRamas[k];
      const std::int64_t trimis = std::min(ramas, parte);
      capacitate -= static_cast<double>(trimis);
      minute_[t_].octetiPachete += trimis;
      InCurs& d = inCurs_.at(masina);
      d.ramas -= trimis;
      if (d.ramas == 0) {
        celMaiLung_ = std::max(celMaiLung_, t_ + 1 - d.dela);
        inCurs_.erase(masina);
      }
    }
  }
  // Downloads under way at once, at most, and the longest.
  int InCursVarf() const { return inCursVarf_; }
  int CelMaiLung() const { return celMaiLung_; }

 private:
  struct Semnat {
    ManifestDescarcat bun, stricat;
  };
  std::optional<Eroare> Ocupat() const {
    if (raspuns_ != Raspuns::Ocupat && raspuns_ != Raspuns::OcupatFaraReiaDupa) return {};
    Eroare e("GET x: 503 Service Unavailable", platforma::Fel::ServerOcupat);
    if (raspuns_ == Raspuns::Ocupat) e.cuDetaliu(std::to_string(plan_.ReiaDupaSecunde));
    return e;
  }
  Semnat Semneaza(const Publicare& pub) const {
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
      m["versiuni"][pub.Canal]["etapa"] = {{"inceput", LaMinut(pub.EmisLaMinut).rfc3339()},
                                           {"ore", *pub.OreEtapa}};
    }
    const std::string doc = m.dump();
    return {{doc, suport::SemnaturaB64(cheie_, doc)},
            {doc, suport::SemnaturaB64(cheie_, doc + " ")}};
  }

  struct InCurs {
    std::int64_t ramas;  // bytes still to send, of the machine's downloads one after another
    int dela;            // the minute the first began
  };

  const Plan& plan_;
  std::vector<Minut>& minute_;
  std::map<int, InCurs> inCurs_;  // by machine
  int inCursVarf_ = 0, celMaiLung_ = 0;
  suport::PerecheEd25519 cheie_ = suport::GenereazaPereche();
  std::map<std::uint64_t, Semnat> semnate_;
  const Semnat* curent_ = nullptr;
  Raspuns raspuns_ = Raspuns::Normal;
  int t_ = 0;
};

// One machine: its folder, what the service keeps in memory, an agent busy half an hour in
// every three, and a guard that installs at once (the next cycle runs the target).
class Masina : public actualizare::Mediu {
 public:
  Masina(Server& s, const std::string& dir, int i, bool dinBirou, int inceput)
      : server_(s),
        id_("masina-" + std::to_string(i)),
        i_(i),
        dinBirou_(dinBirou),
        decalaj_((i * 7919) % 180),
        pornireLa_(8 * 60 + (i * 31) % 30),
        primaLa_(inceput + (i * 149) % 360) {
    cfg_.Director = dir;
    std::filesystem::create_directories(platforma::CaleDin(dir));
    cfg_.Chei = {s.Cheie().publica};
    cfg_.VersiuneInstalata = [this] { return instalata; };
    cfg_.Rabdare = &rabdare_;
  }

  bool Pornita(int t) const {
    const int m = t % (24 * 60);
    return dinBirou_ ? m >= pornireLa_ && m < 18 * 60 : t >= primaLa_;
  }
  // One simulated minute; false when the machine is off.
  Poate<bool> Minut(int t, int& instalariDefecta, const std::string& defecta) {
    if (!Pornita(t)) {
      pornita_ = false;
      return false;
    }
    acum_ = LaMinut(t);
    if (!pornita_) rabdare_ = actualizare::RabdareServer();  // a restart forgets it
    pornita_ = true;
    // The service's loop runs one cycle at a time: none while a download goes on.
    if (server_.Descarca(i_)) return true;
    if (garda_) {
      instalata = *garda_;
      if (instalata == defecta && !aveaDefecta_) {
        aveaDefecta_ = true;
        ++instalariDefecta;
      }
      if (auto r = actualizare::IncheieGarda(platforma::Alatura(cfg_.Director, "stare.json"),
                                             *garda_, {actualizare::faza::kReusit, ""}, acum_);
          !r) {
        return platforma::Esec(r.error());
      }
      garda_.reset();
    }
    if ((t + decalaj_) % 180 < 30) ocupatLa_ = acum_;
    ++cicluri;
    actualizare::Ciclu(*this, cfg_, acum_);
    return true;
  }

  Poate<void> Descarca(const Pachet& p, const std::string& dest) override {
    std::filesystem::create_directories(platforma::CaleDin(platforma::DirectorulLui(dest)));
    return server_.Pachet(p, dest, i_);
  }
  Poate<ManifestDescarcat> DescarcaManifest() override { return server_.Manifest(); }
  Poate<void> PornesteGarda(const std::string& tinta, const std::string&,
                            const std::string&) override {
    garda_ = tinta;
    return {};
  }
  std::string Sistem() override { return "windows"; }
  actualizare::StareAgent StareAgentului() override {
    return {.Ruleaza = true, .Ocupat = ocupatLa_ == acum_ ? 1 : 0, .UltimaCerereLa = ocupatLa_};
  }
  std::pair<std::string, std::string> TintaBrokerului() override { return {}; }
  Poate<void> VerificaSemnaturaSistemului(const std::string&) override { return {}; }
  std::string IdentificatorulMasinii() override { return id_; }

  std::string instalata = kVeche;
  // Cycles run; a minute spent downloading is on but runs none.
  std::int64_t cicluri = 0;

 private:
  Server& server_;
  std::string id_;
  int i_;
  bool dinBirou_;
  int decalaj_, pornireLa_, primaLa_;
  actualizare::Config cfg_;
  actualizare::RabdareServer rabdare_;
  Timp acum_, ocupatLa_;
  std::optional<std::string> garda_;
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
  Server server(p, r.minute);
  std::vector<std::unique_ptr<Masina>> masini;
  for (int i = 0; i < p.Masini; ++i) {
    // Office machines spread evenly through the fleet, whatever its size.
    const bool dinBirou = static_cast<int>((i + 1) * p.DinBirou) > static_cast<int>(i * p.DinBirou);
    masini.push_back(std::make_unique<Masina>(server, (folder.cale / std::to_string(i)).string(), i,
                                              dinBirou, p.Inceput));
  }
  for (int t = p.Inceput; t < p.Minute; ++t) {
    server.LaMinutul(t);
    Minut& m = r.minute[static_cast<std::size_t>(t)];
    for (auto& masina : masini) {
      auto pornita = masina->Minut(t, r.instalariDefecta, p.Defecta);
      if (!pornita) return platforma::Esec(pornita.error());
      if (*pornita) ++m.pornite;
      if (masina->instalata == p.Tinta) ++m.peTinta;
    }
    server.Trimite();
  }
  for (const auto& masina : masini) r.cicluri += masina->cicluri;
  r.inCursVarf = server.InCursVarf();
  r.celMaiLungMinute = server.CelMaiLung();
  return r;
}

std::shared_ptr<platforma::IesireJurnal> Mut() {
  return platforma::SeteazaIesireaJurnalului(std::make_shared<JurnalMut>());
}

}  // namespace bench::flota
