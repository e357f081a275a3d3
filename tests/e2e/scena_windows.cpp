// The staged update of the Windows end-to-end tests.
#include "tests/e2e/scena_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/suport/liste.h"
#include "tests/suport/servicii_windows.h"

namespace e2e {

using namespace std::chrono_literals;

SemnareWindows& SemnareWindows::Toata() {
  static SemnareWindows s;
  return s;
}

Observator::Observator(std::string folder)
    : fir_([this, folder = std::move(folder)](std::stop_token stop) {
        while (!stop.stop_requested()) {
          for (const int pid : ProceseleDin(folder)) {
            const auto sesiune = ProprietarulProcesului(pid);
            std::lock_guard l(m_);
            if (sesiune) vazute_.emplace(pid, *sesiune);
          }
          std::this_thread::sleep_for(50ms);
        }
      }) {}

std::map<int, unsigned> Observator::vazute() {
  std::lock_guard l(m_);
  return vazute_;
}

ScenaWindows::ScenaWindows() {
  EXPECT_TRUE(suport::AsteaptaServiciileSistemului(60s));
  curata();
  std::filesystem::create_directories(platforma::CaleDin(dirServiciu));
  std::error_code ec;
  std::filesystem::copy_file(platforma::CaleDin(CaleaVidovurodore()), platforma::CaleDin(exe),
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << exe << ": " << ec.message();
}

ScenaWindows::~ScenaWindows() {
  agent.reset();
  srv.reset();
  curata();
}

void ScenaWindows::curata() {
  StergeServiciul(kServiciu);
  // The guard, its windows and the agent copies it started are not the harness's children.
  OmoaraProceseleDin(program);
  OmoaraProceseleDin(dirServiciu);
  const auto sters = AsteaptaPanaCand(
      [&] {
        std::error_code ec;
        std::filesystem::remove_all(platforma::CaleDin(program), ec);
        return !platforma::Exista(program);
      },
      10s);
  EXPECT_TRUE(sters) << program;
  std::error_code ec;
  std::filesystem::remove_all(platforma::CaleDin(dirServiciu), ec);
}

void ScenaWindows::instalatoare(int cod15, const std::string& scrie15) {
  const auto* editor = &SemnareWindows::Toata().editor;
  pachet14 = InstalatorulAgentului(d.sub("pachete"), "agent-2.0.14", program, "2.0.14", 0, editor);
  pachet15 = InstalatorulAgentului(d.sub("pachete"), "agent-2.0.15-" + std::to_string(cod15),
                                   program, scrie15, cod15, editor);
}

void ScenaWindows::publica(std::uint64_t seq) {
  ManifestDeTest m;
  m.seq = seq;
  m.versiuni = {{"2.0.14", pachet14}, {"2.0.15", pachet15}};
  auto r = PublicaManifest(server, m);
  ASSERT_TRUE(r) << r.error().text();
}

void ScenaWindows::porneste(std::string_view raspuns) {
  auto s = ServerActualizari::Porneste(server);
  ASSERT_TRUE(s) << s.error().text();
  srv.emplace(std::move(*s));
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.14", raspuns));
  auto a = AgentFals::Porneste(program);
  ASSERT_TRUE(a) << a.error().text();
  agent.emplace(std::move(*a));
}

Rezultat ScenaWindows::ruleaza(const std::vector<std::string>& args,
                               std::chrono::milliseconds limita) {
  auto r = Ruleaza({.exe = exe, .args = args}, limita);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r.value_or(Rezultat{});
}

actualizare::Stare ScenaWindows::stare() const {
  auto s = actualizare::CitesteStarea(platforma::Alatura(dirDate, "stare.json"));
  return s.value_or(actualizare::Stare{});
}

bool ScenaWindows::asteaptaFaza(std::string_view faza, std::chrono::milliseconds limita) {
  return AsteaptaPanaCand([&] { return stare().Faza == faza; }, limita);
}

std::string ScenaWindows::jurnal() const {
  return platforma::CitesteFisier(platforma::Alatura(dirDate, "vidovurodore.log")).value_or("");
}

std::string ScenaWindows::instalari() const {
  return platforma::CitesteFisier(platforma::Alatura(program, "instalari.txt")).value_or("");
}

std::vector<int> ScenaWindows::garzi() const {
  return suport::Fara(ProceseleDin(garda()), ProceseleDin(ferestre()));
}

std::vector<int> ScenaWindows::agenti() const {
  return suport::Fara(ProceseleDin(program), ProceseleDin(dirDate));
}

}  // namespace e2e
