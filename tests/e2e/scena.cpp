// The staged update shared by the end-to-end tests of the built program.
#include "tests/e2e/scena.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace e2e {

using namespace std::chrono_literals;
using actualizare::Stare;

Semnare& Semnare::Toata() {
  static Semnare s;
  return s;
}

std::string Instalator(const suport::DirectorTemporar& d, const std::string& versiune,
                       const suport::Semnatar* semnatar) {
  return PachetDin(d.sub("pachete"), "setup-" + versiune + (semnatar ? "" : "-nesemnat"),
                   "#!/bin/sh\necho " + versiune + " > \"$(dirname \"$0\")/instalat\"\nexit 0\n",
                   semnatar);
}

bool SePoate() {
  return geteuid() == 0 && !CaleaVidovurodore().empty();
}

Scena::Scena() {
  if (!SePoate()) return;
  pachet14 = Instalator(d, "2.0.14", &Semnare::Toata().editor);
  pachet15 = Instalator(d, "2.0.15", &Semnare::Toata().editor);
}

Scena::~Scena() {
  // The guard, its windows and the agent copies it started outlive the test's own processes.
  OmoaraProceseleDin(dirDate);
  OmoaraProceseleDin(program);
}

void Scena::instalatoareleAgentului(int cod15, const std::string& scrie15) {
  const auto* editor = &Semnare::Toata().editor;
  pachet14 = PachetDin(d.sub("pachete"), "agent-2.0.14", TextulInstalatorului(program, "2.0.14", 0),
                       editor);
  pachet15 = PachetDin(d.sub("pachete"), "agent-2.0.15-" + std::to_string(cod15),
                       TextulInstalatorului(program, scrie15, cod15), editor);
}

void Scena::publica(std::uint64_t seq, const std::string& p15) {
  ManifestDeTest m;
  m.seq = seq;
  m.versiuni = {{"2.0.14", pachet14}, {"2.0.15", p15}};
  ASSERT_TRUE(PublicaManifest(server, m));
}

void Scena::porneste(std::string_view raspunsAgent, std::optional<unsigned> uid) {
  auto s = ServerActualizari::Porneste(server);
  ASSERT_TRUE(s) << s.error().text();
  srv.emplace(std::move(*s));
  ASSERT_TRUE(AgentFals::Instaleaza(program, "2.0.14", raspunsAgent));
  auto a = AgentFals::Porneste(program, kPortAgent, true, uid);
  ASSERT_TRUE(a) << a.error().text();
  agent.emplace(std::move(*a));
}

Stare Scena::oData() {
  auto r = Ruleaza({CaleaVidovurodore(), {"o-data"}, "", {{"ProgramFiles", pf}}}, 60s);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (r) {
    EXPECT_EQ(r->cod, 0) << r->erori;
  }
  return stare();
}

Stare Scena::stare() const {
  auto s = actualizare::CitesteStarea(platforma::Alatura(dirDate, "stare.json"));
  EXPECT_TRUE(s);
  return s.value_or(Stare{});
}

void Scena::imbatraesteManifestul() {
  const std::string cale = platforma::Alatura(dirDate, "stare.json");
  auto s = actualizare::CitesteStarea(cale);
  ASSERT_TRUE(s);
  s->ManifestLa = s->ManifestLa.plus(-7h);
  ASSERT_TRUE(actualizare::ScrieStarea(cale, *s));
}

std::string Scena::descarcat(const std::string& v) const {
  return platforma::Alatura(dirDate, "descarcari/" + v + "/setup.exe");
}

std::vector<std::string> Scena::inDescarcari() const {
  std::vector<std::string> r;
  std::error_code ec;
  for (auto& f : std::filesystem::recursive_directory_iterator(
           platforma::CaleDin(platforma::Alatura(dirDate, "descarcari")), ec)) {
    if (f.is_regular_file()) r.push_back(platforma::TextCale(f.path().filename()));
  }
  return r;
}

std::string Scena::jurnal() const {
  return platforma::CitesteFisier(platforma::Alatura(dirDate, "vidovurodore.log")).value_or("");
}

}  // namespace e2e
