// The detached start on POSIX: arguments arrive unchanged, in the program's folder; the process
// that runs a given file is found.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cmd/vidovurodore/os/copil_posix.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/fisiere.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/director_temporar.h"

namespace vidovurodore {
namespace {

TEST(PornesteDetasat, ArgumenteleAjungNeschimbate) {
  suport::DirectorTemporar d;
  const std::string iesire = d.sub("iesire.txt");
  const std::string gata = d.sub("gata");
  const std::vector<std::string> argumente = {
      "-c",
      "printf '%s|' \"$@\" > \"$0\"; printf '%s' \"$PPID\" >> \"$0\"; mv \"$0\" \"$0.ok\"",
      iesire,
      "a b",
      "q\"uote",
      "",
      "ăș țî"};
  ASSERT_TRUE(pornesteDetasatOS("/bin/sh", argumente));
  std::string continut;
  for (int i = 0; i < 200 && continut.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (platforma::Exista(iesire + ".ok")) continut = *platforma::CitesteFisier(iesire + ".ok");
  }
  // Reparented: its parent is no longer this process.
  EXPECT_TRUE(continut.starts_with("a b|q\"uote||ăș țî|")) << continut;
  EXPECT_NE(continut.substr(continut.rfind('|') + 1), std::to_string(getpid()));
}

TEST(RuleazaDin, ProgramulDinAcelFisier) {
  suport::DirectorTemporar d;
  const std::string copie = d.sub("garda/somn");
  std::filesystem::create_directories(platforma::CaleDin(d.sub("garda")));
  std::filesystem::copy_file("/bin/sleep", platforma::CaleDin(copie));
  std::filesystem::copy_file("/bin/sleep", platforma::CaleDin(d.sub("somn")));
  EXPECT_FALSE(RuleazaDin(copie));
  ASSERT_TRUE(pornesteDetasatOS(copie, {"120"}));
  bool ruleaza = false;
  for (int i = 0; i < 200 && !ruleaza; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ruleaza = RuleazaDin(copie);
  }
  EXPECT_TRUE(ruleaza);
  EXPECT_TRUE(RuleazaDin(d.sub("garda/../garda/somn"))) << "the same file by another path";
  EXPECT_FALSE(RuleazaDin(d.sub("somn"))) << "a copy elsewhere is another file";
  // The sleeper goes, by its id.
  std::error_code ec;
  for (const auto& p : std::filesystem::directory_iterator("/proc", ec)) {
    std::error_code ecProces;
    if (std::filesystem::read_symlink(p.path() / "exe", ecProces) == platforma::CaleDin(copie)) {
      ::kill(std::stoi(p.path().filename().string()), SIGKILL);
    }
  }
}

// Any user may run the guard's copy (0755 in a 0755 folder): such a process must not pass for a
// guard that still works, or no update would ever start again.
TEST(RuleazaDin, CopiaRulataDeAltUtilizatorNuSeNumara) {
  VIDOVURODORE_CERE(::geteuid() == 0, "running as another user needs root");
  suport::DirectorTemporar d;
  const std::string copie = d.sub("garda/somn");
  std::filesystem::create_directories(platforma::CaleDin(d.sub("garda")));
  std::filesystem::copy_file("/bin/sleep", platforma::CaleDin(copie));
  std::filesystem::permissions(d.cale(), std::filesystem::perms(0755));
  auto strain = posix::Copil::Porneste(
      {.exe = copie, .argumente = {"120"}, .ca = posix::Identitate{65534, 65534, {}}});
  ASSERT_TRUE(strain) << strain.error().text();
  // Seen running as that user first, so the answer below is not only a start still under way.
  bool vazut = false;
  for (int i = 0; i < 200 && !vazut; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::error_code ec;
    const auto p = std::filesystem::path("/proc") / std::to_string(strain->pid());
    vazut = std::filesystem::read_symlink(p / "exe", ec) == platforma::CaleDin(copie);
  }
  ASSERT_TRUE(vazut);
  EXPECT_FALSE(RuleazaDin(copie));
  auto alMeu = posix::Copil::Porneste({.exe = copie, .argumente = {"120"}});
  ASSERT_TRUE(alMeu);
  bool ruleaza = false;
  for (int i = 0; i < 200 && !ruleaza; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ruleaza = RuleazaDin(copie);
  }
  EXPECT_TRUE(ruleaza);
}

TEST(PornesteDetasat, ProgramInexistent) {
  auto r = pornesteDetasatOS("/nu/exista/vidovurodore", {"garda"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("/nu/exista/vidovurodore"), std::string::npos);
}

}  // namespace
}  // namespace vidovurodore
