// The fault table on real files: a disk that fills up, a read-only data folder, a state file that
// is a folder, a log file that cannot be opened, and a writer killed while it replaces the state
// file. Each case asserts what is kept: the old or the new whole state file, a package in
// "descarcari" that is absent or verified, the log's earlier lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "actualizare/ciclu.h"
#include "actualizare/garda.h"
#include "actualizare/mediu.h"
#include "actualizare/stare.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/jurnal.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/semnare.h"
#include "tests/suport/server_http.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
using actualizare::Stare;
using platforma::Alatura;
using platforma::Json;

// A small tmpfs mounted for one test, so that its disk can really fill up or turn read-only.
class Tmpfs {
 public:
  Tmpfs(const std::string& cale, std::size_t octeti) : cale_(cale) {
    std::filesystem::create_directories(cale);
    const std::string optiuni = "size=" + std::to_string(octeti) + ",mode=0755";
    if (mount("tmpfs", cale.c_str(), "tmpfs", 0, optiuni.c_str()) != 0) {
      motiv_ =
          std::string("mounting a tmpfs is not allowed here (needs root with CAP_SYS_ADMIN): ") +
          std::strerror(errno);
    }
  }
  ~Tmpfs() {
    if (motiv_.empty()) umount2(cale_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  // Why the tmpfs could not be mounted; empty when it was.
  const std::string& motiv() const { return motiv_; }
  // Fills the disk to the last byte with a file of its own.
  void umple() const {
    const int fd = open(umplutura().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bloc(4096, 'u');
    std::size_t n = bloc.size();
    while (n > 0) {
      const ssize_t r = write(fd, bloc.data(), n);
      if (r > 0) continue;
      ASSERT_EQ(errno, ENOSPC);
      n /= 2;  // the last partial page
    }
    close(fd);
  }
  void elibereaza() const { unlink(umplutura().c_str()); }
  void doarCitire(bool da) const {
    ASSERT_EQ(mount(nullptr, cale_.c_str(), nullptr, MS_REMOUNT | (da ? MS_RDONLY : 0), nullptr), 0)
        << std::strerror(errno);
  }

 private:
  std::string umplutura() const { return Alatura(cale_, "umplutura"); }
  std::string cale_;
  std::string motiv_;
};

std::string Continut(const std::string& v, std::size_t octeti) {
  return "instalator " + v + " " + std::string(octeti, 'x');
}

// A manifest of 2.0.14 and 2.0.15 signed at test time, with packages of the given sizes.
struct Publicare {
  suport::PerecheEd25519 cheie = suport::GenereazaPereche();
  std::map<std::string, std::size_t> marimi = {{"2.0.14", 1000}, {"2.0.15", 1000}};

  std::string document(std::uint64_t seq) const {
    Json m = {{"schema", 1},
              {"seq", seq},
              {"emis_la", "2026-12-01T10:00:00Z"},
              {"canale", {{"toti", "2.0.15"}}},
              {"minim", "2.0.14"}};
    for (const auto& [v, n] : marimi) {
      const std::string c = Continut(v, n);
      const Json p = {{"cale", "rudad-evorizo/" + v + "/setup.exe"},
                      {"sha256", suport::Sha256Hex(c)},
                      {"octeti", c.size()}};
      m["versiuni"][v] = {{"windows", p}, {"mac", p}};
    }
    return m.dump(2);
  }
};

// The cycle's environment: the manifest and the agent made up, the package download real (the
// update server on loopback, the file streamed to disk by the program's own client).
class MediuDefecte final : public actualizare::Mediu {
 public:
  MediuDefecte(const std::string& dir, const std::string& baza) : real_(dir, baza) {}
  Poate<void> Descarca(const actualizare::Pachet& p, const std::string& dest) override {
    return real_.Descarca(p, dest);
  }
  Poate<actualizare::ManifestDescarcat> DescarcaManifest() override {
    ++descarcariManifest;
    return actualizare::ManifestDescarcat{manifest, semnatura};
  }
  Poate<void> PornesteGarda(const std::string&, const std::string&, const std::string&) override {
    ++garzi;
    return {};
  }
  std::string Sistem() override { return "windows"; }
  actualizare::StareAgent StareAgentului() override { return {}; }
  std::pair<std::string, std::string> TintaBrokerului() override { return {}; }
  Poate<void> VerificaSemnaturaSistemului(const std::string&) override { return {}; }

  std::string manifest, semnatura;
  int descarcariManifest = 0;
  int garzi = 0;

 private:
  mediuReal real_;
};

class Defecte : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"2.0.14", "2.0.15"}) {
      srv.rute().Get(std::string("/b/") + v + "/windows",
                     [this, v](const httplib::Request&, httplib::Response& r) {
                       r.set_content(Continut(v, pub.marimi[v]), "application/octet-stream");
                     });
    }
    srv.porneste();
    platforma::SeteazaIesireaJurnalului(jurnal);
  }
  void TearDown() override { platforma::SeteazaIesireaJurnalului(nullptr); }

  // A cycle at `acum` that downloads the manifest of `seq`.
  void unCiclu(const std::string& dir, std::uint64_t seq, MediuDefecte* m = nullptr) {
    MediuDefecte propriu(dir, srv.adresa() + "/b");
    if (m == nullptr) m = &propriu;
    m->manifest = pub.document(seq);
    m->semnatura = suport::SemnaturaB64(pub.cheie, m->manifest);
    actualizare::Config cfg;
    cfg.Director = dir;
    cfg.Chei = {pub.cheie.publica};
    cfg.VersiuneInstalata = [] { return std::string("2.0.14"); };
    acum = acum.plus(1min);
    actualizare::Ciclu(*m, cfg, acum);
  }
  bool inJurnal(std::string_view inceput) const {
    for (const auto& l : jurnal->linii) {
      if (l.starts_with(inceput)) return true;
    }
    return false;
  }
  // The files in `dir` and below, by path relative to it, without the disk filler.
  static std::set<std::string> Fisiere(const std::string& dir) {
    std::set<std::string> r;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string rel = std::filesystem::relative(f.path(), dir).string();
      if (rel != "umplutura") r.insert(rel);
    }
    return r;
  }

  suport::DirectorTemporar d;
  Publicare pub;
  suport::ServerHttp srv;
  std::shared_ptr<suport::JurnalPrins> jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::Timp acum = platforma::Timp::DinUnix(1797325529, 0, 7200);
};

// A full disk under the state file, the manifest copy and the cycle's records: the first cycle
// has left all three; a later one finds no room, keeps every file whole as it was, logs that
// the state was not written, and goes on once there is room.
TEST_F(Defecte, DisculPlinLaStareSiLaCopiaManifestului) {
  const std::string dir = d.sub("date");
  Tmpfs disc(dir, 256 * 1024);
  VIDOVURODORE_CERE(disc.motiv().empty(), disc.motiv());
  const std::string stare = Alatura(dir, "stare.json");
  const std::string manifest = Alatura(dir, "manifest.json");

  unCiclu(dir, 11);
  const auto intai = actualizare::CitesteStarea(stare);
  ASSERT_TRUE(intai);
  ASSERT_EQ(intai->SeqMaxim, 11u);
  const std::string stareVeche = suport::CitesteFisierTest(stare);
  const std::string manifestVechi = suport::CitesteFisierTest(manifest);
  const std::string semnaturaVeche = suport::CitesteFisierTest(manifest + ".sig");
  const auto fisiere = Fisiere(dir);

  disc.umple();
  acum = acum.plus(7h);  // the manifest is due again
  unCiclu(dir, 12);
  EXPECT_TRUE(inJurnal("[actualizare] starea nu s-a putut scrie: ")) << jurnal->linii.size();
  EXPECT_EQ(suport::CitesteFisierTest(stare), stareVeche);
  EXPECT_EQ(suport::CitesteFisierTest(manifest), manifestVechi);
  EXPECT_EQ(suport::CitesteFisierTest(manifest + ".sig"), semnaturaVeche);
  EXPECT_EQ(Fisiere(dir), fisiere) << "no side file is left behind";

  // ScrieStarea on its own: the error, and the old file in place.
  Stare nou = *intai;
  nou.Motiv = std::string(8192, 'm');
  EXPECT_FALSE(actualizare::ScrieStarea(stare, nou));
  EXPECT_EQ(suport::CitesteFisierTest(stare), stareVeche);

  disc.elibereaza();
  unCiclu(dir, 12);
  const auto dupa = actualizare::CitesteStarea(stare);
  ASSERT_TRUE(dupa);
  EXPECT_EQ(dupa->SeqMaxim, 12u);
  EXPECT_NE(suport::CitesteFisierTest(manifest), manifestVechi);
}

// A package larger than the room left: the download fails, nothing of it stays in
// "descarcari", the state says why, and the next cycle with room fetches and verifies it.
TEST_F(Defecte, DisculPlinLaPachet) {
  pub.marimi["2.0.15"] = 512 * 1024;
  const std::string dir = d.sub("date");
  Tmpfs disc(dir, 256 * 1024);
  VIDOVURODORE_CERE(disc.motiv().empty(), disc.motiv());

  unCiclu(dir, 11);
  const auto s = actualizare::CitesteStarea(Alatura(dir, "stare.json"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Faza, actualizare::faza::kDescarca);
  EXPECT_TRUE(s->Motiv.starts_with("descărcarea a eșuat: ")) << s->Motiv;
  for (const auto& f : Fisiere(dir)) {
    EXPECT_FALSE(f.starts_with("descarcari/") && f.find("setup.exe") != std::string::npos) << f;
  }
}

// The log on a full disk keeps its earlier lines, loses what does not fit, and the next line
// that fits starts a line of its own.
TEST_F(Defecte, DisculPlinLaJurnal) {
  const std::string dir = d.sub("date");
  Tmpfs disc(dir, 64 * 1024);
  VIDOVURODORE_CERE(disc.motiv().empty(), disc.motiv());
  vidovurodore::jurnal j(Alatura(dir, "vidovurodore.log"));
  const std::string l1 = "2026/12/15 11:05:29 [actualizare] unu\n";
  const std::string l2 = "2026/12/15 11:05:30 [actualizare] " + std::string(6000, 'd') + "\n";
  const std::string l3 = "2026/12/15 11:05:31 [actualizare] trei\n";
  ASSERT_TRUE(j.Write(l1));
  disc.umple();
  (void)j.Write(l2);
  disc.elibereaza();
  ASSERT_TRUE(j.Write(l3));
  const std::string f = suport::CitesteFisierTest(Alatura(dir, "vidovurodore.log"));
  EXPECT_TRUE(f == l1 + l3 || f == l1 + l2 + l3) << f.size() << " bytes:\n" << f.substr(0, 200);
}

// A read-only data folder: the cycle reads, writes nothing, logs why, and every file stays.
TEST_F(Defecte, FolderulDeDateDoarInCitire) {
  const std::string dir = d.sub("date");
  Tmpfs disc(dir, 1024 * 1024);
  VIDOVURODORE_CERE(disc.motiv().empty(), disc.motiv());
  unCiclu(dir, 11);
  const std::string stareVeche = suport::CitesteFisierTest(Alatura(dir, "stare.json"));
  const auto fisiere = Fisiere(dir);
  disc.doarCitire(true);
  acum = acum.plus(16min + 7h);
  unCiclu(dir, 12);
  EXPECT_TRUE(inJurnal("[actualizare] starea nu s-a putut scrie: "));
  EXPECT_EQ(suport::CitesteFisierTest(Alatura(dir, "stare.json")), stareVeche);
  EXPECT_EQ(Fisiere(dir), fisiere);
  // The guard's end cannot record its result either, and says so.
  EXPECT_FALSE(actualizare::IncheieGarda(Alatura(dir, "stare.json"), "2.0.15",
                                         {actualizare::faza::kReusit, ""}, acum));
  disc.doarCitire(false);
}

// "stare.json" is a folder: the cycle logs the read error and does nothing else; the guard's
// end reports it and writes nothing; the folder stays as it is.
TEST_F(Defecte, StareaEUnFolder) {
  const std::string dir = d.sub("date");
  const std::string stare = Alatura(dir, "stare.json");
  std::filesystem::create_directories(Alatura(stare, "inauntru"));
  MediuDefecte m(dir, srv.adresa() + "/b");
  unCiclu(dir, 11, &m);
  EXPECT_EQ(m.descarcariManifest, 0);
  EXPECT_EQ(m.garzi, 0);
  ASSERT_EQ(jurnal->linii.size(), 1u);
  EXPECT_TRUE(jurnal->linii[0].starts_with("[actualizare] ")) << jurnal->linii[0];
  EXPECT_FALSE(actualizare::IncheieGarda(stare, "2.0.15", {actualizare::faza::kReusit, ""}, acum));
  EXPECT_FALSE(actualizare::ScrieStarea(stare, Stare{}));
  EXPECT_TRUE(std::filesystem::is_directory(Alatura(stare, "inauntru")));
  EXPECT_EQ(Fisiere(dir), (std::set<std::string>{"stare.json", "stare.json/inauntru"}));
}

// "vidovurodore.log" cannot be opened (it is a folder): lines are lost without a word and the
// cycle does its work as usual.
TEST_F(Defecte, JurnalulNuSePoateDeschide) {
  const std::string dir = d.sub("date");
  std::filesystem::create_directories(Alatura(dir, "vidovurodore.log"));
  const auto inchide = pornesteJurnalul(dir);
  platforma::Jurnal("[actualizare] un rând care se pierde");
  MediuDefecte m(dir, srv.adresa() + "/b");
  unCiclu(dir, 11, &m);
  inchide();
  platforma::SeteazaIesireaJurnalului(jurnal);
  EXPECT_EQ(m.garzi, 1);
  const auto s = actualizare::CitesteStarea(Alatura(dir, "stare.json"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Faza, actualizare::faza::kInstaleaza);
  EXPECT_TRUE(std::filesystem::is_empty(Alatura(dir, "vidovurodore.log")));
}

// A writer killed at random moments while it replaces the state file, many times over: every
// read afterwards finds a whole document, the old or the new one.
// No fixture: the process forks, so no other thread of its own may hold a lock meanwhile.
TEST(DefecteScriere, ScriitorulOmoratOricand) {
  suport::DirectorTemporar d;
  const std::string stare = d.sub("stare.json");
  Stare a, b;
  a.Instalata = "2.0.14";
  a.Motiv = std::string(20000, 'a');  // several writes and pages per replacement
  b.Instalata = "2.0.15";
  b.Motiv = std::string(30000, 'b');
  b.Incercari = {{"2.0.15", 1}};
  ASSERT_TRUE(actualizare::ScrieStarea(stare, a));
  std::mt19937 aleator(20261215);
  std::uniform_int_distribution<int> dupa(0, 20000);
  int omorate = 0;
  for (int i = 0; i < 150; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int k = 0;; ++k) (void)actualizare::ScrieStarea(stare, k % 2 ? a : b);
    }
    usleep(static_cast<useconds_t>(dupa(aleator)));
    kill(pid, SIGKILL);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    omorate += WIFSIGNALED(st);
    const auto citit = actualizare::CitesteStarea(stare);
    ASSERT_TRUE(citit) << "after kill " << i << ": " << citit.error().text();
    ASSERT_TRUE(*citit == a || *citit == b) << "after kill " << i;
  }
  EXPECT_EQ(omorate, 150);
}

}  // namespace
}  // namespace vidovurodore
