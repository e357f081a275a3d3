// The detached start on POSIX: arguments arrive unchanged, in the program's folder; the process
// that runs a given file is found.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cmd/vidovurodore/os/procese.h"
#include "platforma/fisiere.h"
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

TEST(PornesteDetasat, ProgramInexistent) {
  auto r = pornesteDetasatOS("/nu/exista/vidovurodore", {"garda"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("/nu/exista/vidovurodore"), std::string::npos);
}

}  // namespace
}  // namespace vidovurodore
