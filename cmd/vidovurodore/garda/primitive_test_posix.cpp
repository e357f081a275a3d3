// The POSIX primitives with real child processes: agents found by name, stopped, killed;
// installers, version queries and starts as a user, with arguments passed through unchanged.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_posix.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "tests/suport/asteapta.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using actualizare::procesAgent;

std::optional<passwd> utilizatorNobody() {
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) return std::nullopt;
  return *pw;
}

std::string sesiuneaMea() {
  return std::to_string(getuid());
}

// An executable file with mode 0755.
void scrieProgram(const std::string& cale, const std::string& continut) {
  suport::ScrieFisierTest(cale, continut);
  fs::permissions(platforma::CaleDin(cale), fs::perms(0755));
}

// What a started script wrote, once it has finished writing ("<cale>.ok").
std::string asteaptaFisierul(const std::string& cale) {
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return platforma::Exista(cale + ".ok"); })) << cale;
  return platforma::CitesteFisier(cale + ".ok").value_or("");
}

// The processes a test starts, killed and reaped at its end whatever happened.
class ProceseDeTest {
 public:
  ~ProceseDeTest() {
    for (const pid_t pid : vii_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // `exe` with `args`, ignoring SIGTERM when asked, as `uid` when given (root only); returns
  // once the program runs, so that /proc shows its executable.
  pid_t porneste(const std::string& exe, std::vector<std::string> args, bool ignoraTerm = false,
                 std::optional<passwd> ca = std::nullopt) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (ignoraTerm) signal(SIGTERM, SIG_IGN);
      if (ca &&
          (setgroups(0, nullptr) != 0 || setgid(ca->pw_gid) != 0 || setuid(ca->pw_uid) != 0)) {
        _exit(126);
      }
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    vii_.insert(pid);
    EXPECT_TRUE(suport::AsteaptaPanaCand([&] {
      std::error_code ec;
      return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(exe);
    })) << exe;
    return pid;
  }

  bool alNostru(pid_t pid) const { return vii_.contains(pid); }
  bool traiesteInca(pid_t pid) const { return waitpid(pid, nullptr, WNOHANG) == 0; }

  // How the child ended: the signal that ended it, or -1.
  int semnalulDeSfarsit(pid_t pid) {
    int stare = 0;
    if (waitpid(pid, &stare, 0) != pid) return -1;
    vii_.erase(pid);
    return WIFSIGNALED(stare) ? WTERMSIG(stare) : -1;
  }

 private:
  std::set<pid_t> vii_;
};

using suport::JurnalPrins;

// A program folder with sleeping copies of a real executable under agent names, and primitives
// that see only the processes this test started.
struct Agenti : ::testing::Test {
  Agenti() : jurnal(std::make_shared<JurnalPrins>()) {
    platforma::SeteazaIesireaJurnalului(jurnal);
    for (const char* nume : {"nubrisk-tray.exe", "NUBRISK-TRAY.EXE", "altceva"}) {
      fs::copy_file("/bin/sleep", platforma::CaleDin(d.sub(nume)));
      fs::permissions(platforma::CaleDin(d.sub(nume)), fs::perms(0755));
    }
  }
  ~Agenti() override { platforma::SeteazaIesireaJurnalului(nullptr); }

  primitivePosix primitive() {
    return primitivePosix(optiuniPrimitive(d.sub("date"), ""),
                          [this](pid_t pid) { return procese.alNostru(pid); });
  }
  std::string agent() const { return d.sub("nubrisk-tray.exe"); }

  suport::DirectorTemporar d;
  ProceseDeTest procese;
  std::shared_ptr<JurnalPrins> jurnal;
};

// The session a process of this test's user is listed with.
std::string sesiuneaListata() {
  return getuid() == 0 ? "" : sesiuneaMea();
}

TEST_F(Agenti, GasitiDupaNumeleExecutabiluluiCuSesiuneaUid) {
  const pid_t a = procese.porneste(agent(), {"300"});
  const pid_t mari = procese.porneste(d.sub("NUBRISK-TRAY.EXE"), {"300"});
  const pid_t altul = procese.porneste(d.sub("altceva"), {"300"});
  std::set<std::pair<std::int64_t, std::string>> asteptate = {{a, sesiuneaListata()},
                                                              {mari, sesiuneaListata()}};
  const auto nobody = utilizatorNobody();
  if (getuid() == 0 && nobody) {
    const pid_t n = procese.porneste(agent(), {"300"}, false, nobody);
    asteptate.insert({n, std::to_string(nobody->pw_uid)});
  }

  auto p = primitive();
  const auto lista = p.ProceseleAgentului();
  ASSERT_TRUE(lista) << lista.error().text();
  std::set<std::pair<std::int64_t, std::string>> gasite;
  for (const auto& proces : *lista) {
    gasite.insert({proces.PID, proces.Unde});
    EXPECT_TRUE(p.Traieste(proces)) << proces.PID;
  }
  EXPECT_EQ(gasite, asteptate);
  EXPECT_FALSE(gasite.contains({altul, sesiuneaListata()}));

  // Terminated, not yet reaped by its parent: it no longer runs.
  const auto pa = std::ranges::find(*lista, std::int64_t{a}, &procesAgent::PID);
  ASSERT_NE(pa, lista->end());
  ASSERT_TRUE(p.Omoara(*pa));
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return !p.Traieste(*pa); }));
  EXPECT_EQ(procese.semnalulDeSfarsit(a), SIGKILL);
}

TEST_F(Agenti, CerereaDeIesireOpresteCeAscultaIarForțaRestul) {
  const pid_t cuminte = procese.porneste(agent(), {"300"});
  const pid_t surd = procese.porneste(agent(), {"300"}, true);
  auto p = primitive();
  const auto lista = p.ProceseleAgentului();
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->size(), 2u);
  const procesAgent& pc = (*lista)[0].PID == cuminte ? (*lista)[0] : (*lista)[1];
  const procesAgent& ps = (*lista)[0].PID == surd ? (*lista)[0] : (*lista)[1];

  ASSERT_TRUE(p.CereIesirea(*lista));
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return !p.Traieste(pc); }));
  EXPECT_EQ(procese.semnalulDeSfarsit(cuminte), SIGTERM);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(p.Traieste(ps));

  ASSERT_TRUE(p.Omoara(ps));
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return !p.Traieste(ps); }));
  EXPECT_EQ(procese.semnalulDeSfarsit(surd), SIGKILL);
  EXPECT_TRUE(jurnal->linii.empty());
}

TEST_F(Agenti, EvenimentulUneiSesiuniAjungeDoarLaEa) {
  const auto nobody = utilizatorNobody();
  VIDOVURODORE_CERE(getuid() == 0 && nobody, "needs root and the user nobody");
  const pid_t alRootului = procese.porneste(agent(), {"300"});
  const pid_t alLuiNobody = procese.porneste(agent(), {"300"}, false, nobody);
  const auto vizibil = [this](pid_t pid) { return procese.alNostru(pid); };

  ASSERT_TRUE(semnaleazaEvenimentulPosix(
      actualizare::EvenimentOprireSesiune(std::to_string(nobody->pw_uid)), vizibil));
  EXPECT_EQ(procese.semnalulDeSfarsit(alLuiNobody), SIGTERM);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(procese.traiesteInca(alRootului));

  const auto nimeni = semnaleazaEvenimentulPosix("Global\\TolvaneVadedarOprire-424242", vizibil);
  ASSERT_FALSE(nimeni);
  EXPECT_EQ(nimeni.error().text(), "niciun proces al agentului nu îl așteaptă");

  // A session without agents fails and is logged; the global event still reaches the rest.
  auto p = primitive();
  ASSERT_TRUE(p.CereIesirea({procesAgent{.PID = 1, .Unde = "424242", .h = nullptr},
                             procesAgent{.PID = alRootului, .Unde = "", .h = nullptr}}));
  EXPECT_EQ(procese.semnalulDeSfarsit(alRootului), SIGTERM);
  EXPECT_EQ(jurnal->linii,
            std::vector<std::string>{"[garda] semnalul de oprire Global\\TolvaneVadedarOprire-"
                                     "424242 nu a plecat: niciun proces al agentului nu îl "
                                     "așteaptă"});
}

// A folder whose path needs quoting everywhere a shell would be involved.
struct Programe : ::testing::Test {
  std::string folder() const { return d.sub("cu spații și \"ghilimele\" ăș"); }
  std::string cale(const std::string& nume) const { return platforma::Alatura(folder(), nume); }
  suport::DirectorTemporar d;
};

TEST_F(Programe, InstalatorulCodurileDeIesireSiArgumentele) {
  struct Caz {
    std::string corp;
    std::int64_t cod;
  };
  const std::vector<Caz> cazuri = {
      {"exit 0", 0}, {"exit 1", 1}, {"exit 2", 2}, {"exit 255", 255}, {"kill -9 $$", 128 + 9}};
  for (std::size_t i = 0; i < cazuri.size(); ++i) {
    const std::string exe = cale("setup " + std::to_string(i) + ".exe");
    scrieProgram(exe,
                 "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.argumente\"\n" + cazuri[i].corp + "\n");
    // Half of them as a download leaves a package: readable and writable by its owner only.
    if (i % 2 == 1) fs::permissions(platforma::CaleDin(exe), fs::perms(0600));
    const auto cod = ruleazaNSIS(exe);
    ASSERT_TRUE(cod) << cazuri[i].corp << ": " << cod.error().text();
    EXPECT_EQ(*cod, cazuri[i].cod) << cazuri[i].corp;
    EXPECT_EQ(platforma::CitesteFisier(exe + ".argumente").value_or(""), "/S|/ACTUALIZARE|");
  }

  const auto lipsa = ruleazaNSIS(cale("lipsă.exe"));
  ASSERT_FALSE(lipsa);
  EXPECT_TRUE(lipsa.error().este(platforma::Fel::Negasit)) << lipsa.error().text();
}

TEST_F(Programe, InstalatorulAgatatEOmoratLaLimita) {
  const std::string exe = cale("agățat.exe");
  scrieProgram(exe, "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 30\n");
  const auto inceput = std::chrono::steady_clock::now();
  const auto cod = ruleazaNSIS(exe, 500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - inceput, 5s);
  ASSERT_FALSE(cod);
  EXPECT_EQ(cod.error().text(), "instalatorul nu s-a terminat în 500ms");
  EXPECT_TRUE(cod.error().este(platforma::Fel::TimpExpirat));
  // Killed and reaped: the pid names no process any more.
  const auto pid = platforma::CitesteFisier(exe + ".pid");
  ASSERT_TRUE(pid);
  EXPECT_NE(kill(std::stoi(*pid), 0), 0);
}

TEST_F(Programe, IntoarcereaRuleazaInstalatorulVechi) {
  for (const auto& [corp, eroare] : std::vector<std::pair<std::string, std::string>>{
           {"exit 0", "<nil>"}, {"exit 3", "instalatorul vechi a ieșit cu codul 3"}}) {
    const std::string vechi = cale("vechi.exe");
    scrieProgram(vechi, "#!/bin/sh\n" + corp + "\n");
    primitivePosix p(optiuniPrimitive(d.sub("date"), vechi), [](pid_t) { return false; });
    EXPECT_EQ(platforma::TextEroare(p.Intoarce()), eroare);
  }
}

TEST_F(Programe, VersiuneaDinPrimulRandAlIesirii) {
  struct Caz {
    std::string nume;
    std::string corp;
    std::string versiune;
    std::chrono::milliseconds limita = 10s;
  };
  const std::vector<Caz> cazuri = {
      {"primul rând", "[ \"$*\" = --versiune ] || exit 9\nprintf '2.0.16\\nalt rând\\n'", "2.0.16"},
      {"rând lung", "echo 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN",
       "0123456789abcdefghijklmnopqrstuvwxyzABCD"},
      {"cod nenul", "echo 2.0.16; exit 1", ""},
      {"nimic tipărit", "exit 0", ""},
      {"agățat", "echo 2.0.16; exec sleep 30", "", 500ms},
      // A program left behind keeps the output open; the answer does not wait for it.
      {"lasă un copil în urmă", "sleep 30 &\necho $! > @URME@/copil\necho 2.0.17", "2.0.17"},
  };
  // As root the program runs as nobody, who may write only here.
  suport::DirectorTemporar urme;
  fs::permissions(urme.cale(), fs::perms(0777));
  for (const auto& c : cazuri) {
    suport::DirectorTemporar program;
    const std::string exe = program.sub("nubrisk-tray.exe");
    std::string corp = c.corp;
    if (const auto i = corp.find("@URME@"); i != std::string::npos) {
      corp.replace(i, 6, urme.cale().string());
    }
    scrieProgram(exe, "#!/bin/sh\n" + corp + "\n");
    auto o = optiuniPrimitive(d.sub("date"), "");
    o.folderProgram = program.cale().string();
    o.limitaVersiune = c.limita;
    primitivePosix p(o, [](pid_t) { return false; });
    const auto inceput = std::chrono::steady_clock::now();
    EXPECT_EQ(p.VersiuneaBinarului(), c.versiune) << c.nume;
    EXPECT_LT(std::chrono::steady_clock::now() - inceput, 5s) << c.nume;
    if (const auto copil = platforma::CitesteFisier(urme.sub("copil"))) {
      kill(std::stoi(*copil), SIGKILL);
      platforma::StergeFisier(urme.sub("copil"));
    }
  }
  EXPECT_EQ(versiuneaBinaruluiOS(cale("lipsă.exe")), "");

  // An agent's file that anyone may write is not run as root at all.
  suport::DirectorTemporar program;
  const std::string exe = program.sub("nubrisk-tray.exe");
  scrieProgram(exe, "#!/bin/sh\ntouch \"$0.a-rulat\"\necho 2.0.16\n");
  ASSERT_EQ(chmod(exe.c_str(), 0777), 0);
  auto o = optiuniPrimitive(d.sub("date"), "");
  o.folderProgram = program.cale().string();
  primitivePosix p(o, [](pid_t) { return false; });
  EXPECT_EQ(p.VersiuneaBinarului(), "");
  EXPECT_FALSE(platforma::Exista(exe + ".a-rulat"));
}

// As root, the agent's program is asked for its version as nobody, in its own folder, with the
// system's folders alone on PATH and nothing else of this process's environment.
TEST_F(Programe, VersiuneaCaNobodyInFolderulAgentului) {
  VIDOVURODORE_CERE(geteuid() == 0 && utilizatorNobody(), "needs root and the user nobody");
  suport::DirectorTemporar program;
  const std::string exe = program.sub("nubrisk-tray.exe");
  scrieProgram(exe,
               "#!/bin/sh\n"
               "[ \"$(pwd -P)\" = \"$(cd \"$(dirname \"$0\")\" && pwd -P)\" ] && acasa=acasa\n"
               "echo \"$(id -un) ${acasa:-aiurea} $PATH ${VIDOVURODORE_PROBA:-curat}\"\n");
  setenv("VIDOVURODORE_PROBA", "mostenit", 1);
  const std::string faptele = versiuneaBinaruluiOS(exe);
  unsetenv("VIDOVURODORE_PROBA");
  EXPECT_EQ(faptele, "nobody acasa /usr/bin:/bin curat");
}

// A script that records its arguments, working folder and environment, then marks itself done.
constexpr char kInregistreaza[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/iesire/$(basename \"$0\")\"\n"
    "{ printf '%s|' \"$0\" \"$@\"; echo; pwd; id -u; echo "
    "\"$HOME|$USER|$LOGNAME|$SHELL|$PATH|$ProgramFiles\"; "
    "} > \"$out\"\n"
    "mv \"$out\" \"$out.ok\"\n";

struct Inregistrare {
  std::vector<std::string> randuri;
  explicit Inregistrare(const std::string& text) {
    std::string rand;
    for (char c : text) {
      if (c == '\n') {
        randuri.push_back(rand);
        rand.clear();
      } else {
        rand += c;
      }
    }
  }
};

// The environment line of the recording program; `pf` is the guard's ProgramFiles.
std::string mediulLui(const passwd& pw, const char* pf = std::getenv("ProgramFiles")) {
  return std::string(pw.pw_dir) + "|" + pw.pw_name + "|" + pw.pw_name + "|" +
         (*pw.pw_shell ? pw.pw_shell : "/bin/sh") + "|" +
         (pw.pw_uid == 0 ? "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                         : "/usr/local/bin:/usr/bin:/bin") +
         "|" + (pf ? pf : "");
}

TEST_F(Programe, PornitCaUtilizatorulSesiuniiCuArgumenteleNeschimbate) {
  const std::string exe = cale("înregistrează");
  scrieProgram(exe, kInregistreaza);
  fs::create_directories(platforma::CaleDin(cale("iesire")));
  const std::vector<std::string> args = {"a b", "q\"uote", "", "ăș țî", "$HOME", "*", "x\\y"};
  ASSERT_TRUE(pornesteCaOmul(sesiuneaMea(), exe, args, folder()));
  const Inregistrare r(asteaptaFisierul(cale("iesire/înregistrează")));
  ASSERT_EQ(r.randuri.size(), 4u);
  EXPECT_EQ(r.randuri[0], exe + "|a b|q\"uote||ăș țî|$HOME|*|x\\y|");
  EXPECT_EQ(r.randuri[1], folder());
  EXPECT_EQ(r.randuri[2], sesiuneaMea());
  EXPECT_EQ(r.randuri[3], mediulLui(*getpwuid(getuid())));
}

TEST_F(Programe, AgentulPornitInFolderulProgramuluiFaraArgumente) {
  scrieProgram(cale("nubrisk-tray.exe"), kInregistreaza);
  fs::create_directories(platforma::CaleDin(cale("iesire")));
  auto o = optiuniPrimitive(d.sub("date"), "");
  o.folderProgram = folder();
  primitivePosix p(o, [](pid_t) { return false; });
  ASSERT_TRUE(p.PornesteIn(sesiuneaMea()));
  const Inregistrare r(asteaptaFisierul(cale("iesire/nubrisk-tray.exe")));
  ASSERT_GE(r.randuri.size(), 2u);
  EXPECT_EQ(r.randuri[0], cale("nubrisk-tray.exe") + "|");
  EXPECT_EQ(r.randuri[1], o.folderProgram);
}

TEST_F(Programe, FerestreleUneiRulariDinCopiaEiProaspata) {
  const std::string garda = cale("garda/vidovurodore");
  const std::string iesire = cale("iesire");
  fs::create_directories(platforma::CaleDin(iesire));
  // Records its name, arguments and folder in a file of its own in `iesire`; `semn` tells
  // the copies of one executable from another's.
  const auto program = [&](const std::string& semn) {
    return "#!/bin/sh\nout='" + iesire + "'/$$\n{ printf '%s|' \"$0\" \"$@\"; echo; pwd; } > " +
           "\"$out\"\nmv \"$out\" \"$out.ok\"\n# " + semn + "\n";
  };
  const auto inregistrari = [&](std::size_t n) {
    std::multiset<std::string> r;
    EXPECT_TRUE(suport::AsteaptaPanaCand([&] {
      r.clear();
      for (const auto& f : fs::directory_iterator(platforma::CaleDin(iesire))) {
        if (f.path().extension() == ".ok") {
          r.insert(platforma::CitesteFisier(platforma::TextCale(f.path())).value_or(""));
        }
      }
      return r.size() == n;
    }));
    return r;
  };
  auto o = optiuniPrimitive(d.sub("date"), "");
  o.executabil = garda;
  const std::string copie = cale("garda/fereastra/1/vidovurodore");

  // One copy for every window of a run, made before the first.
  scrieProgram(garda, program("1"));
  primitivePosix p(o, [](pid_t) { return false; });
  ASSERT_TRUE(p.DeschideFereastra(sesiuneaMea(), "2.0.16"));
  ASSERT_TRUE(p.DeschideFereastra(sesiuneaMea(), "2.0.16"));
  const std::string rand = copie + "|fereastra|2.0.16|\n" + platforma::DirectorulLui(copie) + "\n";
  EXPECT_EQ(inregistrari(2), (std::multiset<std::string>{rand, rand}));
  EXPECT_EQ(platforma::CitesteFisier(copie).value_or(""), program("1"));

  // A later run copies the executable afresh; what the earlier one left is gone.
  scrieProgram(garda, program("2"));
  primitivePosix urmatoarea(o, [](pid_t) { return false; });
  ASSERT_TRUE(urmatoarea.DeschideFereastra(sesiuneaMea(), "2.0.17"));
  EXPECT_EQ(inregistrari(3).count(copie + "|fereastra|2.0.17|\n" + platforma::DirectorulLui(copie) +
                                  "\n"),
            1u);
  EXPECT_EQ(platforma::CitesteFisier(copie).value_or(""), program("2"));
  EXPECT_FALSE(platforma::Exista(copie + ".nou"));
  EXPECT_FALSE(platforma::Exista(cale("garda/fereastra/2")));
}

TEST_F(Programe, PornireaEsueazaCuMotivul) {
  scrieProgram(cale("p"), "#!/bin/sh\n");
  std::string faraUtilizator = "4000000000";
  if (getpwuid(4000000000u) != nullptr) GTEST_SKIP() << "uid 4000000000 has a user here";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cazuri = {
      {{"abc", cale("p"), ""}, "numărul sesiunii \"abc\" nu se poate citi: sintaxă nevalidă"},
      {{faraUtilizator, cale("p"), ""},
       "sesiunea 4000000000 nu mai are un utilizator conectat: niciun utilizator nu are uid-ul "
       "4000000000"},
      {{sesiuneaMea(), cale("lipsă"), ""}, "exec " + cale("lipsă") + ": No such file or directory"},
      {{sesiuneaMea(), cale("p"), cale("lipsă")},
       "chdir " + cale("lipsă") + ": No such file or directory"},
  };
  for (const auto& [a, eroare] : cazuri) {
    EXPECT_EQ(platforma::TextEroare(pornesteCaOmul(a[0], a[1], {}, a[2])), eroare) << a[0];
  }
  const auto nul = pornesteCaOmul(sesiuneaMea(), cale("p"), {std::string("a\0b", 3)}, "");
  ASSERT_FALSE(nul);
  EXPECT_NE(nul.error().text().find("NUL"), std::string::npos) << nul.error().text();
}

TEST_F(Programe, CaNobodyCuDrepturileSiMediulLui) {
  const auto nobody = utilizatorNobody();
  VIDOVURODORE_CERE(getuid() == 0 && nobody, "needs root and the user nobody");
  fs::permissions(d.cale(), fs::perms(0755));
  const std::string exe = cale("înregistrează");
  scrieProgram(exe, kInregistreaza);
  fs::create_directories(platforma::CaleDin(cale("iesire")));
  fs::permissions(platforma::CaleDin(cale("iesire")), fs::perms(0777));
  // The data folder's parent reaches the user, as the system-wide variable does on Windows.
  const char* inainte = std::getenv("ProgramFiles");
  const std::string pastrat = inainte ? inainte : "";
  setenv("ProgramFiles", "/srv/programe şi date", 1);
  const auto pornit = pornesteCaOmul(std::to_string(nobody->pw_uid), exe, {"x"}, "/");
  if (inainte) {
    setenv("ProgramFiles", pastrat.c_str(), 1);
  } else {
    unsetenv("ProgramFiles");
  }
  ASSERT_TRUE(pornit);
  const Inregistrare r(asteaptaFisierul(cale("iesire/înregistrează")));
  ASSERT_EQ(r.randuri.size(), 4u);
  EXPECT_EQ(r.randuri[1], "/");
  EXPECT_EQ(r.randuri[2], std::to_string(nobody->pw_uid));
  EXPECT_EQ(r.randuri[3], mediulLui(*nobody, "/srv/programe şi date"));
}

}  // namespace
}  // namespace vidovurodore
