// The Windows service host: the handler's requests, the console path, and a round trip
// through the service control manager with this test program as the service.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/serviciu/serviciu.h"
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text_windows.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/servicii_windows.h"
#include "vidovurodore/setari.h"

namespace vidovurodore {

// Found by the test framework next to the type.
void PrintTo(const StareServiciu& s, std::ostream* os) {
  *os << "{" << s.stare << ", " << s.acceptate << ", " << s.punctControl << ", " << s.asteptareMs
      << "}";
}

namespace {

using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;

// Longer than any test: a cycle that does not end by itself.
constexpr std::chrono::milliseconds kMereu = std::chrono::hours(1);

// A fake loop: a running cycle of `ciclu` that does not look at the stop (cut short only by
// `eliberata`, after which it ends), then a wait for the stop.
struct StareBucla {
  std::chrono::milliseconds ciclu{0};
  SemnalOprire pornita, eliberata, terminata;
  std::atomic<bool> stopVazut{false};
};

// The state is shared with the loop's thread, which may outlive the handler.
FunctieBucla BuclaFalsa(std::shared_ptr<StareBucla> b) {
  return [b](const std::string&, SemnalOprire& stop) {
    struct Final {
      StareBucla& b;
      ~Final() { b.terminata.ridica(); }
    } final{*b};
    b->pornita.ridica();
    if (b->eliberata.asteaptaPana(Ceas::now() + b->ciclu)) {
      b->stopVazut = stop.ridicat();
      return;
    }
    while (!b->eliberata.ridicat()) {
      if (stop.asteaptaPana(Ceas::now() + 10ms)) {
        b->stopVazut = true;
        return;
      }
    }
  };
}

std::string caleaAcestuiProgram() {
  std::wstring cale(32768, L'\0');
  cale.resize(GetModuleFileNameW(nullptr, cale.data(), static_cast<DWORD>(cale.size())));
  return platforma::Ingust(cale);
}

// Started by the service control manager with these words, this program is the test
// service: the service host with a loop whose stop takes a second (so that a test sees it
// stop pending), logging to "vidovurodore.log" in the folder given; the tests do not run.
// With the further word "agatata", its cycle never ends and a stop waits for it 2 s.
constexpr std::wstring_view kCuvantGazda = L"--gazda-serviciu-de-test";
constexpr std::wstring_view kCuvantAgatata = L"agatata";
constexpr std::chrono::milliseconds kRabdareAgatata = 2s;
// Logged by the test service when the host returns to it.
constexpr std::string_view kIntorsDinGazda = "[test] gazda s-a întors";

[[maybe_unused]] const bool kGazdaDeTest = [] {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (argv == nullptr) return false;
  const bool gazda = (n == 3 || n == 4) && argv[1] == kCuvantGazda;
  const std::string dir = gazda ? platforma::Ingust(argv[2]) : "";
  const bool agatata = gazda && n == 4 && argv[3] == kCuvantAgatata;
  LocalFree(argv);
  if (!gazda) return false;
  auto inchideJurnalul = pornesteJurnalul(dir);
  FunctieBucla bucla = [](const std::string&, SemnalOprire& stop) {
    while (!stop.asteaptaPana(Ceas::now() + kMereu)) {
    }
    Sleep(1000);
  };
  if (agatata) bucla = [](const std::string&, SemnalOprire&) { Sleep(INFINITE); };
  const platforma::Poate<void> r =
      ruleazaServiciulCu(serviciu{dir, bucla, agatata ? kRabdareAgatata : 20000ms});
  if (agatata) platforma::Jurnal(kIntorsDinGazda);
  if (!r) platforma::Jurnal("[test] " + r.error().text());
  inchideJurnalul();
  ExitProcess(r ? 0 : 1);
}();

// The messages of the process-wide logger, without the date and time in front.
class JurnalDeTest : public platforma::IesireJurnal {
 public:
  void scrie(std::string_view linie) override {
    std::lock_guard l(mu_);
    linie.remove_prefix(std::min<std::size_t>(linie.size(), 20));  // "yyyy/mm/dd hh:mm:ss "
    if (!linie.empty() && linie.back() == '\n') linie.remove_suffix(1);
    mesaje_.emplace_back(linie);
  }
  std::vector<std::string> mesaje() {
    std::lock_guard l(mu_);
    return mesaje_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> mesaje_;
};

::testing::AssertionResult Reuseste(const platforma::Poate<void>& r) {
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.error().text();
}

const StareServiciu kPornire{SERVICE_START_PENDING, 0, 1, kAsteptarePornireMs};
const StareServiciu kRuleaza{SERVICE_RUNNING, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0};

// Stop pending with check points 1 to `n`, and a wait hint that covers the handler's wait.
std::vector<StareServiciu> Oprire(DWORD n, std::chrono::milliseconds rabdare) {
  std::vector<StareServiciu> r;
  for (DWORD i = 1; i <= n; ++i) {
    r.push_back({SERVICE_STOP_PENDING, 0, i, static_cast<DWORD>((rabdare + 5000ms).count())});
  }
  return r;
}

// One run of the handler: the fake loop and the logger for it, both given back at the end.
class BancExecute {
 public:
  explicit BancExecute(std::chrono::milliseconds ciclu) {
    bucla->ciclu = ciclu;
    vechi_ = platforma::SeteazaIesireaJurnalului(jurnal);
  }
  ~BancExecute() {
    // No loop thread outlives its test.
    bucla->eliberata.ridica();
    EXPECT_TRUE(bucla->terminata.asteaptaPana(Ceas::now() + 5s));
    platforma::SeteazaIesireaJurnalului(vechi_);
  }

  // Runs the handler over `cereri`, after which the stream of requests ends. The running cycle
  // ends when the handler reports the check point `eliberaLa` (0: never).
  std::vector<StareServiciu> executa(const std::vector<CerereServiciu>& cereri,
                                     std::chrono::milliseconds rabdare, DWORD eliberaLa = 0) {
    CoadaCereri coada;
    for (const auto& c : cereri) coada.pune(c);
    coada.inchide();
    std::vector<StareServiciu> rapoarte;
    serviciu s{"dir", BuclaFalsa(bucla), rabdare};
    // The stop's wait on a virtual clock: a loop that ends (a finite cycle, or one let go) is
    // waited for in real time, as its thread ends it; one that does not moves the clock on.
    s.ceas = [this] { return acum; };
    s.asteaptaGata = [this](SemnalOprire& gata, MomentBucla pana) {
      if (bucla->ciclu != kMereu || bucla->eliberata.ridicat()) {
        const bool terminata = gata.asteaptaPana(Ceas::now() + 10s);
        EXPECT_TRUE(terminata) << "the fake loop should have ended";
        if (terminata) return true;
      }
      acum = std::max(acum, pana);
      return false;
    };
    EXPECT_EQ(s.Execute({}, coada,
                        [&](const StareServiciu& r) {
                          rapoarte.push_back(r);
                          if (eliberaLa != 0 && r.punctControl == eliberaLa) {
                            bucla->eliberata.ridica();
                          }
                        }),
              std::make_pair(false, DWORD{0}));
    buclaRamasa = s.buclaRamasa;
    return rapoarte;
  }

  bool buclaRamasa = false;
  // The stop's virtual clock: how long it waited is acum - t0.
  MomentBucla acum = MomentBucla() + std::chrono::hours(1000);
  const MomentBucla t0 = acum;

  std::shared_ptr<StareBucla> bucla = std::make_shared<StareBucla>();
  std::shared_ptr<JurnalDeTest> jurnal = std::make_shared<JurnalDeTest>();

 private:
  std::shared_ptr<platforma::IesireJurnal> vechi_;
};

TEST(Execute, OprireaAsteaptaCiclulInCursCelMultRabdarea) {
  struct Caz {
    const char* nume;
    DWORD cerere;
    std::chrono::milliseconds ciclu;  // what the running cycle still needs
    DWORD eliberaLa;                  // or it ends when this check point is reported
    std::chrono::milliseconds rabdare;
    DWORD progrese;  // stop pending reports: one, then one for each second waited
    std::vector<std::string> jurnal;
    bool buclaTerminata;                 // when the handler returns
    std::chrono::milliseconds asteptat;  // on the stop's clock
  };
  const Caz cazuri[] = {
      {"stop while the loop waits",
       SERVICE_CONTROL_STOP,
       0ms,
       0,
       5000ms,
       1,
       {"[vidovurodore] oprit"},
       true,
       0ms},
      {"shutdown during a cycle that needs a bit longer",
       SERVICE_CONTROL_SHUTDOWN,
       500ms,
       0,
       5000ms,
       1,
       {"[vidovurodore] oprit"},
       true,
       0ms},
      {"stop during a cycle that ends in the third second of the wait",
       SERVICE_CONTROL_STOP,
       kMereu,
       3,
       5000ms,
       3,
       {"[vidovurodore] oprit"},
       true,
       2000ms},
      {"stop during a cycle that does not end",
       SERVICE_CONTROL_STOP,
       kMereu,
       0,
       1500ms,
       2,
       {"[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum", "[vidovurodore] oprit"},
       false,
       1500ms},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.nume);
    BancExecute banc(c.ciclu);
    const auto rapoarte = banc.executa({{c.cerere, kRuleaza}}, c.rabdare, c.eliberaLa);

    std::vector<StareServiciu> asteptate{kPornire, kRuleaza};
    for (const auto& r : Oprire(c.progrese, c.rabdare)) asteptate.push_back(r);
    EXPECT_EQ(rapoarte, asteptate);
    EXPECT_EQ(banc.jurnal->mesaje(), c.jurnal);
    EXPECT_EQ(banc.bucla->terminata.ridicat(), c.buclaTerminata);
    EXPECT_EQ(banc.buclaRamasa, !c.buclaTerminata) << "the process ends at once only then";
    EXPECT_EQ(banc.acum - banc.t0, c.asteptat) << "a loop that has ended is not waited for";
    if (c.buclaTerminata) {
      EXPECT_TRUE(banc.bucla->stopVazut);
    }
  }
}

TEST(RaspundeLaControl, CeleNetratateAuRaspunsulLorCeleTratateMergLaExecute) {
  // Wine's ControlService reports success whatever the handler answers, so the answer is shown
  // here, at the handler.
  struct Caz {
    DWORD cod;
    DWORD raspuns;
    bool pusInCoada;
  };
  const Caz cazuri[] = {
      {SERVICE_CONTROL_STOP, NO_ERROR, true},
      {SERVICE_CONTROL_SHUTDOWN, NO_ERROR, true},
      {SERVICE_CONTROL_INTERROGATE, NO_ERROR, true},
      {SERVICE_CONTROL_PAUSE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_CONTINUE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_PARAMCHANGE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_PRESHUTDOWN, ERROR_CALL_NOT_IMPLEMENTED, false},
      {200, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_DEVICEEVENT, NO_ERROR, false},
      {SERVICE_CONTROL_SESSIONCHANGE, NO_ERROR, false},
      {SERVICE_CONTROL_POWEREVENT, NO_ERROR, false},
  };
  for (const Caz& c : cazuri) {
    SCOPED_TRACE(c.cod);
    CoadaCereri coada;
    EXPECT_EQ(RaspundeLaControl(c.cod, coada, kRuleaza), c.raspuns);
    coada.inchide();
    const auto pus = coada.ia();
    EXPECT_EQ(pus.has_value(), c.pusInCoada);
    if (pus) {
      EXPECT_EQ(pus->cod, c.cod);
      EXPECT_EQ(pus->curenta, kRuleaza);
    }
  }
}

TEST(Execute, IntrebareaRetrimiteStareaPurtataCelelalteCereriSuntIgnorate) {
  BancExecute banc(0ms);
  // A status the handler never reports by itself, so only the request's copy can be re-sent.
  const StareServiciu purtata{SERVICE_PAUSED, SERVICE_ACCEPT_PAUSE_CONTINUE};
  const auto rapoarte = banc.executa({{SERVICE_CONTROL_INTERROGATE, purtata},
                                      {SERVICE_CONTROL_PAUSE, kRuleaza},
                                      {SERVICE_CONTROL_CONTINUE, kRuleaza},
                                      {SERVICE_CONTROL_PARAMCHANGE, kRuleaza},
                                      {200, kRuleaza}},
                                     5000ms);

  EXPECT_EQ(rapoarte, (std::vector{kPornire, kRuleaza, purtata}));
  EXPECT_TRUE(banc.jurnal->mesaje().empty()) << "the end of the requests is not logged";
  EXPECT_FALSE(banc.bucla->terminata.asteaptaPana(Ceas::now() + 100ms)) << "the loop goes on";
  EXPECT_FALSE(banc.bucla->stopVazut);
}

TEST(ServiciuDinConsola, PrimulCtrlCIncheieBuclaDupaCiclulInCurs) {
  auto bucla = std::make_shared<StareBucla>();
  bucla->ciclu = 300ms;
  auto rezultat = std::async(std::launch::async, [&] {
    return ruleazaServiciulCu(serviciu{"dir", BuclaFalsa(bucla)});
  });
  // Whatever fails below, the loop is let go so that the host returns.
  struct Elibereaza {
    StareBucla& b;
    ~Elibereaza() { b.eliberata.ridica(); }
  } elibereaza{*bucla};

  // Wine's dispatcher waits about 10 s before it gives up on the service control manager.
  ASSERT_TRUE(bucla->pornita.asteaptaPana(Ceas::now() + 30s));
  EXPECT_TRUE(IntrerupereConsola(CTRL_C_EVENT));
  EXPECT_TRUE(IntrerupereConsola(CTRL_C_EVENT)) << "a further interrupt does not end the process";

  ASSERT_EQ(rezultat.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(Reuseste(rezultat.get()));
  EXPECT_TRUE(bucla->stopVazut) << "the loop ends by the stop, after its running cycle";
  EXPECT_FALSE(IntrerupereConsola(CTRL_C_EVENT)) << "no longer subscribed";
}

// A service command line that starts a program of this build tree (this program, or the
// e2e tests' build of the product), quoted or not.
bool DinAcestBuild(std::string linie) {
  if (linie.starts_with('"')) linie.erase(0, 1);
  std::string radacina =
      platforma::DirectorulLui(platforma::DirectorulLui(caleaAcestuiProgram())) + "\\";
  const auto mic = [](std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t;
  };
  return mic(linie).starts_with(mic(radacina));
}

class ServiciulPrinScm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh prefix is still starting its own services; a service started meanwhile would
    // wait behind them. (How long Wine lets a service take to reach its dispatcher is the
    // prefix's ServicesPipeTimeout, which scripts/teste.sh raises.)
    ASSERT_TRUE(suport::AsteaptaServiciileSistemului(60s));
    manager_ = ManerServiciu{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    ASSERT_TRUE(manager_) << GetLastError();
    // A skip here would pass unseen: a service left by an earlier run in this prefix is removed,
    // and a real installation fails the test rather than be touched.
    if (ManerServiciu s{OpenServiceW(manager_.get(), nume_.c_str(), SERVICE_QUERY_CONFIG)}) {
      auto config = CitesteConfig(s.get());
      ASSERT_TRUE(config) << config.error().text();
      const std::string imagine = platforma::Ingust(
          reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(config->data())->lpBinaryPathName);
      ASSERT_TRUE(DinAcestBuild(imagine)) << "the updater's service is installed on this machine ("
                                          << imagine << "); the test does not remove it";
      s = ManerServiciu{};
      suport::StergeServiciul(kNumeServiciu);
      ASSERT_FALSE(stare()) << "the service left by an earlier run could not be removed";
    }
    alNostru_ = true;
    linie_ = LinieDeComanda(caleaAcestuiProgram(),
                            {platforma::Ingust(std::wstring(kCuvantGazda)), d_.sub("date")});
  }

  // Stopped and deleted without the code under test, whatever happened.
  void TearDown() override {
    if (!alNostru_) return;
    suport::StergeServiciul(kNumeServiciu);
  }

  platforma::Poate<void> cuvant(const char* c) {
    return instaleazaServiciulCu({c}, [&] { return platforma::Poate<std::string>(linie_); });
  }

  ManerServiciu deschide() {
    return ManerServiciu{OpenServiceW(manager_.get(), nume_.c_str(), SERVICE_ALL_ACCESS)};
  }

  static std::optional<suport::StareServiciu> stare() {
    return suport::StareaServiciului(kNumeServiciu);
  }
  static bool asteaptaStarea(DWORD dorita) {
    return suport::AsteaptaServiciul(kNumeServiciu, dorita, 20s);
  }

  // The settings that "instaleaza" writes, read back.
  void verificaInregistrarea(SC_HANDLE s) {
    auto config = CitesteConfig(s);
    ASSERT_TRUE(config) << config.error().text();
    const auto* c = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(config->data());
    EXPECT_EQ(c->dwServiceType, DWORD{SERVICE_WIN32_OWN_PROCESS});
    EXPECT_EQ(c->dwStartType, DWORD{SERVICE_AUTO_START});
    EXPECT_EQ(c->dwErrorControl, DWORD{SERVICE_ERROR_NORMAL});
    EXPECT_EQ(platforma::Ingust(c->lpBinaryPathName), linie_);
    EXPECT_EQ(platforma::Ingust(c->lpDisplayName), "Tolvane Zaruvid - actualizare automată");
    EXPECT_EQ(platforma::Ingust(c->lpServiceStartName), "LocalSystem");

    auto descriere = CitesteConfig2(s, SERVICE_CONFIG_DESCRIPTION);
    ASSERT_TRUE(descriere) << descriere.error().text();
    EXPECT_EQ(platforma::Ingust(
                  reinterpret_cast<const SERVICE_DESCRIPTIONW*>(descriere->data())->lpDescription),
              std::string("Ține Tolvane Zaruvid la zi: descarcă versiunile semnate de ") +
                  setari::editor + " și le instalează când agentul nu lucrează.");

    // Wine takes the recovery actions and the delayed start but cannot give them back
    // (ERROR_INVALID_LEVEL): they are read back where the system can.
    if (seCiteste(s, SERVICE_CONFIG_FAILURE_ACTIONS)) {
      auto recuperare = CitesteConfig2(s, SERVICE_CONFIG_FAILURE_ACTIONS);
      ASSERT_TRUE(recuperare) << recuperare.error().text();
      const auto* f = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(recuperare->data());
      EXPECT_EQ(f->dwResetPeriod, 86400u);
      ASSERT_EQ(f->cActions, 3u);
      const DWORD intarzieri[] = {60000, 60000, 600000};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->lpsaActions[i].Type, SC_ACTION_RESTART);
        EXPECT_EQ(f->lpsaActions[i].Delay, intarzieri[i]);
      }
    }
    if (seCiteste(s, SERVICE_CONFIG_DELAYED_AUTO_START_INFO)) {
      auto intarziat = CitesteConfig2(s, SERVICE_CONFIG_DELAYED_AUTO_START_INFO);
      ASSERT_TRUE(intarziat) << intarziat.error().text();
      EXPECT_TRUE(reinterpret_cast<const SERVICE_DELAYED_AUTO_START_INFO*>(intarziat->data())
                      ->fDelayedAutostart);
    }
  }

  static bool seCiteste(SC_HANDLE s, DWORD nivel) {
    DWORD n = 0;
    return QueryServiceConfig2W(s, nivel, nullptr, 0, &n) || GetLastError() != ERROR_INVALID_LEVEL;
  }

  // The messages of the service's log file, without the date and time in front.
  std::vector<std::string> mesaje() {
    std::istringstream continut(
        suport::CitesteFisierTest(platforma::Alatura(d_.sub("date"), "vidovurodore.log")));
    std::vector<std::string> r;
    for (std::string linie; std::getline(continut, linie);) {
      if (!linie.empty()) r.push_back(linie.size() > 20 ? linie.substr(20) : linie);
    }
    return r;
  }
  std::string ultimulMesaj() {
    const auto m = mesaje();
    return m.empty() ? "" : m.back();
  }

  suport::DirectorTemporar d_;
  const std::wstring nume_ = platforma::Lat(kNumeServiciu);
  ManerServiciu manager_;
  std::string linie_;
  bool alNostru_ = false;
};

TEST_F(ServiciulPrinScm, InstaleazaOpresteSterge) {
  ASSERT_TRUE(Reuseste(cuvant("instaleaza")));
  ManerServiciu s = deschide();
  ASSERT_TRUE(s);
  verificaInregistrarea(s.get());
  ASSERT_TRUE(asteaptaStarea(SERVICE_RUNNING)) << "started by \"instaleaza\"";
  EXPECT_TRUE(serviciulRuleaza(""));
  const DWORD proces = stare()->pid;

  // A registration that has gone stale is written again, without a restart.
  std::wstring veche = L"veche";
  SERVICE_DESCRIPTIONW descriere{veche.data()};
  SERVICE_FAILURE_ACTIONSW faraRecuperare{};
  ASSERT_TRUE(ChangeServiceConfigW(s.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                   SERVICE_NO_CHANGE, L"C:\\vechi.exe", nullptr, nullptr, nullptr,
                                   nullptr, nullptr, L"vechi"));
  ASSERT_TRUE(ChangeServiceConfig2W(s.get(), SERVICE_CONFIG_DESCRIPTION, &descriere));
  ASSERT_TRUE(ChangeServiceConfig2W(s.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &faraRecuperare));
  ASSERT_TRUE(Reuseste(cuvant("instaleaza")));
  verificaInregistrarea(s.get());
  EXPECT_EQ(stare()->stare, DWORD{SERVICE_RUNNING});
  EXPECT_EQ(stare()->pid, proces) << "a running service is not restarted";

  ASSERT_TRUE(Reuseste(cuvant("opreste")));
  EXPECT_EQ(stare()->stare, DWORD{SERVICE_STOPPED});
  EXPECT_FALSE(serviciulRuleaza(""));
  EXPECT_EQ(ultimulMesaj(), "[vidovurodore] oprit");
  const auto start = Ceas::now();
  EXPECT_TRUE(Reuseste(cuvant("opreste"))) << "a stopped service";
  EXPECT_LT(Ceas::now() - start, 300ms) << "a stopped service is not waited for";

  // A stopped service is started by "instaleaza"; one already stop pending gets no second
  // stop (which the manager would refuse), only the wait.
  ASSERT_TRUE(Reuseste(cuvant("instaleaza")));
  ASSERT_TRUE(asteaptaStarea(SERVICE_RUNNING));
  SERVICE_STATUS st{};
  ASSERT_TRUE(ControlService(s.get(), SERVICE_CONTROL_STOP, &st));
  ASSERT_TRUE(asteaptaStarea(SERVICE_STOP_PENDING));
  EXPECT_TRUE(Reuseste(cuvant("opreste")));
  EXPECT_EQ(stare()->stare, DWORD{SERVICE_STOPPED});

  // "sterge" stops a running service and removes it; a missing one is no error.
  ASSERT_TRUE(Reuseste(cuvant("instaleaza")));
  ASSERT_TRUE(asteaptaStarea(SERVICE_RUNNING));
  s = ManerServiciu();
  ASSERT_TRUE(Reuseste(cuvant("sterge")));
  EXPECT_EQ(ultimulMesaj(), "[vidovurodore] oprit");
  ManerServiciu stearsa{OpenServiceW(manager_.get(), nume_.c_str(), SERVICE_QUERY_STATUS)};
  const DWORD cod = GetLastError();
  EXPECT_FALSE(stearsa);
  EXPECT_EQ(cod, DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
  EXPECT_TRUE(Reuseste(cuvant("sterge")));
  EXPECT_TRUE(Reuseste(cuvant("opreste")));
  EXPECT_FALSE(serviciulRuleaza(""));
}

// The manager's view of a stop that waits for a cycle that does not end: stop pending with a wait
// hint and a check point that rises every second, then stopped, and the process gone without
// returning to the code that called the host. How long Windows' own tools wait on such a stop
// (and what they conclude) is theirs; Wine's "opreste" path is shown end to end.
TEST_F(ServiciulPrinScm, OprireaCuCiclulAgatatRaporteazaProgresulSiIncheieProcesul) {
  linie_ = LinieDeComanda(caleaAcestuiProgram(),
                          {platforma::Ingust(std::wstring(kCuvantGazda)), d_.sub("date"),
                           platforma::Ingust(std::wstring(kCuvantAgatata))});
  ASSERT_TRUE(Reuseste(cuvant("instaleaza")));
  ManerServiciu s = deschide();
  ASSERT_TRUE(s);
  ASSERT_TRUE(asteaptaStarea(SERVICE_RUNNING));
  const Maner proces(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, stare()->pid));
  ASSERT_TRUE(proces);

  SERVICE_STATUS st{};
  ASSERT_TRUE(ControlService(s.get(), SERVICE_CONTROL_STOP, &st));
  std::vector<unsigned long> puncte;
  std::set<unsigned long> asteptari;
  for (const auto termen = Ceas::now() + 20s; Ceas::now() < termen; Sleep(100)) {
    const auto acum = stare();
    ASSERT_TRUE(acum);
    if (acum->stare == SERVICE_STOPPED) break;
    ASSERT_EQ(acum->stare, DWORD{SERVICE_STOP_PENDING});
    asteptari.insert(acum->asteptareMs);
    if (puncte.empty() || puncte.back() != acum->punctControl) puncte.push_back(acum->punctControl);
  }
  EXPECT_EQ(stare()->stare, DWORD{SERVICE_STOPPED});
  EXPECT_EQ(
      asteptari,
      (std::set<unsigned long>{static_cast<unsigned long>((kRabdareAgatata + 5000ms).count())}));
  ASSERT_GE(puncte.size(), 2u) << "the check point rose while the stop waited";
  EXPECT_EQ(std::ranges::adjacent_find(puncte, std::greater_equal<>{}), puncte.end())
      << "the check point only rises";

  ASSERT_EQ(WaitForSingleObject(proces.get(), 10000), WAIT_OBJECT_0);
  DWORD cod = 1;
  EXPECT_TRUE(GetExitCodeProcess(proces.get(), &cod));
  EXPECT_EQ(cod, 0u);
  const auto m = mesaje();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(std::vector(m.end() - 2, m.end()),
            (std::vector<std::string>{"[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum",
                                      "[vidovurodore] oprit"}))
      << "nothing ran after the stopped report, not even the return to the host's caller";
}

TEST(ServiciuCuvinte, CuvantNecunoscut) {
  const auto r =
      instaleazaServiciulCu({"porneste"}, [] { return platforma::Poate<std::string>(""); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "comandă necunoscută: porneste");
}

}  // namespace
}  // namespace vidovurodore
