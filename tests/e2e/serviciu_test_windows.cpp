// The built program's service through the prefix's own service control manager: registered,
// started, its cycles running, stopped, removed, each word also where it has nothing to do; and a
// caller reading "o-data"'s output, which must see its end when "o-data" ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <future>
#include <set>
#include <sstream>
#include <vector>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "platforma/eroare_windows.h"
#include "platforma/text_windows.h"
#include "tests/e2e/scena_windows.h"
#include "tests/suport/cerinte.h"
#include "vidovurodore/setari.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using vidovurodore::ManerServiciu;

class ServiciulWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  }
};

// The settings of the service as the service control manager gives them back.
struct Inregistrare {
  DWORD tip = 0, pornire = 0, eroare = 0;
  std::string linie, nume, cont, descriere;
};
Inregistrare Citeste(const std::string& nume) {
  Inregistrare r;
  const ManerServiciu m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const ManerServiciu s(OpenServiceW(m.get(), platforma::Lat(nume).c_str(), SERVICE_QUERY_CONFIG));
  EXPECT_TRUE(s) << GetLastError();
  if (!s) return r;
  std::vector<BYTE> buf(8192);
  DWORD n = 0;
  if (QueryServiceConfigW(s.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data()),
                          static_cast<DWORD>(buf.size()), &n)) {
    const auto* c = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buf.data());
    r.tip = c->dwServiceType;
    r.pornire = c->dwStartType;
    r.eroare = c->dwErrorControl;
    r.linie = platforma::Ingust(c->lpBinaryPathName);
    r.nume = platforma::Ingust(c->lpDisplayName);
    r.cont = platforma::Ingust(c->lpServiceStartName ? c->lpServiceStartName : L"");
  }
  if (QueryServiceConfig2W(s.get(), SERVICE_CONFIG_DESCRIPTION, buf.data(),
                           static_cast<DWORD>(buf.size()), &n)) {
    const auto* d = reinterpret_cast<const SERVICE_DESCRIPTIONW*>(buf.data());
    r.descriere = platforma::Ingust(d->lpDescription ? d->lpDescription : L"");
  }
  return r;
}

// The last `n` messages of a log, without their date and time.
std::vector<std::string> UltimeleMesaje(const std::string& jurnal, std::size_t n) {
  std::vector<std::string> r;
  std::istringstream in(jurnal);
  for (std::string linie; std::getline(in, linie);) {
    if (linie.size() > 20) r.push_back(linie.substr(20));  // "yyyy/mm/dd hh:mm:ss "
  }
  return {r.end() - static_cast<std::ptrdiff_t>(std::min(n, r.size())), r.end()};
}

// The words of the service, where they print nothing and succeed.
void Tacut(ScenaWindows& s, const char* cuvant) {
  const Rezultat r = s.ruleaza({cuvant});
  EXPECT_EQ(r.cod, 0) << cuvant << ": " << r.erori;
  EXPECT_EQ(r.iesire, "") << cuvant;
  EXPECT_EQ(r.erori, "") << cuvant;
}

TEST_F(ServiciulWindows, ViataIntreagaPrinManagerulDeServicii) {
  ScenaWindows s;
  // Nothing to stop or remove yet.
  Tacut(s, "opreste");
  Tacut(s, "sterge");
  EXPECT_FALSE(StareaServiciului(kServiciu));

  // Registered and started; its first cycle runs at once. With no agent and no update server it
  // records its failure to reach the server.
  Tacut(s, "instaleaza");
  ASSERT_TRUE(AsteaptaServiciul(kServiciu, SERVICE_RUNNING, 20s));
  const Inregistrare r = Citeste(kServiciu);
  EXPECT_EQ(r.tip, DWORD{SERVICE_WIN32_OWN_PROCESS});
  EXPECT_EQ(r.pornire, DWORD{SERVICE_AUTO_START});
  EXPECT_EQ(r.eroare, DWORD{SERVICE_ERROR_NORMAL});
  // The path has spaces: unquoted, the manager would first try to run "C:\Program.exe".
  std::string exe = s.exe;
  std::replace(exe.begin(), exe.end(), '/', '\\');
  EXPECT_EQ(r.linie, "\"" + exe + "\"");
  EXPECT_EQ(r.nume, "Tolvane Zaruvid - actualizare automată");
  EXPECT_EQ(r.cont, "LocalSystem");
  EXPECT_EQ(r.descriere,
            std::string("Ține Tolvane Zaruvid la zi: descarcă versiunile semnate de ") +
                vidovurodore::setari::editor + " și le instalează când agentul nu lucrează.");
  // Wine refuses the delayed start (ERROR_INVALID_LEVEL) and takes the recovery actions without
  // keeping them: neither can be read back here. Where the prefix keeps them, they are checked.
  if (const auto intarziat = ValoareServiciu(kServiciu, "DelayedAutostart")) {
    EXPECT_EQ(*intarziat, 1u);
  }
  ASSERT_TRUE(AsteaptaPanaCand(
      [&] { return platforma::Exista(platforma::Alatura(s.dirDate, "stare.json")); }, 30s))
      << s.jurnal();
  EXPECT_NE(s.jurnal().find("[vidovurodore] " + std::string(vidovurodore::setari::versiune) +
                            " pornit, folderul " + s.dirDate + "\n"),
            std::string::npos)
      << s.jurnal();
  const DWORD pid = StareaServiciului(kServiciu)->pid;

  // Again while it runs: the registration is written again, the service is not restarted.
  Tacut(s, "instaleaza");
  EXPECT_EQ(StareaServiciului(kServiciu)->stare, DWORD{SERVICE_RUNNING});
  EXPECT_EQ(StareaServiciului(kServiciu)->pid, pid);

  // Stopped: the loop's last line is in the log. A second stop has nothing to wait for.
  Tacut(s, "opreste");
  EXPECT_EQ(StareaServiciului(kServiciu)->stare, DWORD{SERVICE_STOPPED});
  EXPECT_TRUE(s.jurnal().ends_with("[vidovurodore] oprit\n")) << s.jurnal();
  Tacut(s, "opreste");

  // A stopped service is started again by "instaleaza".
  Tacut(s, "instaleaza");
  ASSERT_TRUE(AsteaptaServiciul(kServiciu, SERVICE_RUNNING, 20s));
  EXPECT_NE(StareaServiciului(kServiciu)->pid, pid);

  // Removed, stopped first; then there is nothing left to remove.
  Tacut(s, "sterge");
  EXPECT_FALSE(StareaServiciului(kServiciu));
  EXPECT_TRUE(s.jurnal().ends_with("[vidovurodore] oprit\n")) << s.jurnal();
  Tacut(s, "sterge");
  Tacut(s, "opreste");

  // An error of the service control manager reaches the operator with the system's text: a
  // service marked for deletion, because someone still holds it open, cannot be registered.
  Tacut(s, "instaleaza");
  ASSERT_TRUE(AsteaptaServiciul(kServiciu, SERVICE_RUNNING, 20s));
  {
    const ManerServiciu m(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ManerServiciu tinut(
        OpenServiceW(m.get(), platforma::Lat(kServiciu).c_str(), SERVICE_QUERY_STATUS));
    ASSERT_TRUE(tinut);
    Tacut(s, "sterge");
    const Rezultat r = s.ruleaza({"instaleaza"});
    EXPECT_EQ(r.cod, 1);
    EXPECT_EQ(r.iesire, "");
    EXPECT_NE(r.erori.find(platforma::EroareWindows(ERROR_SERVICE_MARKED_FOR_DELETE).text()),
              std::string::npos)
        << r.erori;
  }
}

// A stop while the service's cycle waits on an update server that stalls: the prefix's service
// manager shows the stop pending with a wait hint that covers the service's 20-second wait and a
// check point that rises while it waits; the cycle does not end, so after the 20 seconds the
// service logs its last lines, reports stopped and its process ends at once. "opreste" sees it
// stop within its 30 seconds. Whether a given tool of Windows waits that long on a rising check
// point is the tool's own; Windows' rule (a new check point before the wait hint runs out) is met.
TEST_F(ServiciulWindows, OprireaInTimpulUnuiCiclAgatatArataProgresulSiIncheieProcesul) {
  ScenaWindows s;
  s.instalatoare(0);
  s.publica();
  auto srv = ServerActualizari::Porneste(s.server);
  ASSERT_TRUE(srv) << srv.error().text();
  s.srv.emplace(std::move(*srv));
  // The manifest's answer never comes while the test lasts.
  ASSERT_TRUE(
      s.srv->control(R"({"/descarca/rudad-evorizo/manifest.json": {"intarziere_ms": 300000}})"));

  Tacut(s, "instaleaza");
  ASSERT_TRUE(AsteaptaServiciul(kServiciu, SERVICE_RUNNING, 20s));
  const auto cerut = [&] {
    // The server's lines end in CR LF on Windows.
    return std::ranges::any_of(s.srv->cereri(), [](const std::string& c) {
      return c.starts_with("GET /descarca/rudad-evorizo/manifest.json");
    });
  };
  ASSERT_TRUE(AsteaptaPanaCand(cerut, 60s)) << s.jurnal();
  const auto pid = StareaServiciului(kServiciu)->pid;
  const vidovurodore::Maner proces(OpenProcess(SYNCHRONIZE, FALSE, pid));
  ASSERT_TRUE(proces);

  std::future<Rezultat> opreste =
      std::async(std::launch::async, [&] { return s.ruleaza({"opreste"}); });
  std::vector<unsigned long> puncte;
  std::set<unsigned long> asteptari;
  for (const auto termen = std::chrono::steady_clock::now() + 40s;
       std::chrono::steady_clock::now() < termen; Sleep(100)) {
    const auto acum = StareaServiciului(kServiciu);
    ASSERT_TRUE(acum);
    if (acum->stare == SERVICE_STOPPED) break;
    if (acum->stare != SERVICE_STOP_PENDING) continue;  // the stop is not sent yet
    asteptari.insert(acum->asteptareMs);
    if (puncte.empty() || puncte.back() != acum->punctControl) puncte.push_back(acum->punctControl);
  }
  const Rezultat r = opreste.get();
  EXPECT_EQ(r.cod, 0) << r.erori;
  EXPECT_EQ(StareaServiciului(kServiciu)->stare, DWORD{SERVICE_STOPPED});
  EXPECT_EQ(asteptari, (std::set<unsigned long>{25000})) << "the 20 s wait and a margin";
  EXPECT_GE(puncte.size(), 10u) << "one check point for each second of the wait";
  EXPECT_EQ(std::ranges::adjacent_find(puncte, std::greater_equal<>{}), puncte.end())
      << "the check point only rises";
  EXPECT_EQ(WaitForSingleObject(proces.get(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(UltimeleMesaje(s.jurnal(), 2),
            (std::vector<std::string>{"[vidovurodore] ciclul nu s-a terminat în 20 s; ies oricum",
                                      "[vidovurodore] oprit"}))
      << s.jurnal();
}

TEST_F(ServiciulWindows, ODataCititPrintrOConductaSeIncheieCuEa) {
  ScenaWindows s;
  s.instalatoare(0);
  s.publica();
  s.porneste(R"({"ocupat": 0})");

  PornesteBiroul();
  // The cycle starts the guard and ends; the guard goes on for minutes (no service runs, so the
  // new version never counts as healthy). The reader sees the end of the output with the cycle.
  const auto r = CitesteIesirea(s.exe, {"o-data"}, 60s);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->sfarsit) << "the output stayed open after \"o-data\" ended";
  EXPECT_EQ(r->cod, std::optional<int>(0));
  EXPECT_EQ(s.stare().Faza, actualizare::faza::kInstaleaza) << s.stare().Motiv;
  EXPECT_FALSE(s.garzi().empty()) << s.jurnal();
}

}  // namespace
}  // namespace e2e
