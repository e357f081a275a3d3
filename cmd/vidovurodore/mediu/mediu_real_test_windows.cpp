// The guard's start with real processes on Windows, where a running program's file cannot be
// replaced: a guard started by an earlier cycle still runs from the copy in "garda". Copies of
// this test program play the guard (their roles are in primitive_test_windows.cpp).
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/suport/asteapta.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/drepturi_windows.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/programe_windows.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;

// The notes "<exe>.<pid>.ok" that copies named ramane.exe leave beside `exe` once they run.
std::vector<std::string> Notite(const std::string& exe) {
  std::vector<std::string> r;
  const std::string nume = platforma::NumeFisier(exe) + ".";
  std::error_code ec;
  for (const auto& f :
       std::filesystem::directory_iterator(platforma::CaleDin(exe).parent_path(), ec)) {
    const std::string n = platforma::Ingust(f.path().filename().wstring());
    if (n.starts_with(nume) && n.ends_with(".ok")) r.push_back(n);
  }
  return r;
}

TEST(PornesteGardaWindows, OGardaCareRuleazaIncaEsteLasataSaTermine) {
  suport::DirectorTemporar d;
  struct Curata {
    ~Curata() { suport::OmoaraDupaNume(L"ramane.exe"); }
  } curata;
  const std::string date = d.sub("date");
  mediuReal m(date);
  // The guard's program: a copy of this test program that sleeps whatever its words, once it
  // has left a note beside itself.
  m.executabil = d.sub("program/ramane.exe");
  ASSERT_NO_FATAL_FAILURE(suport::CopiazaAcestProgram(m.executabil));
  std::vector<std::vector<std::string>> porniri;
  m.dep.pornesteDetasat = [&](const std::string& exe, const std::vector<std::string>& a) {
    porniri.push_back(a);
    return pornesteDetasatOS(exe, a);
  };
  auto prins = std::make_shared<suport::JurnalPrins>();
  const auto vechi = platforma::SeteazaIesireaJurnalului(prins);
  struct Repune {
    std::shared_ptr<platforma::IesireJurnal> vechi;
    ~Repune() { platforma::SeteazaIesireaJurnalului(vechi); }
  } repune{vechi};
  const std::string a = d.sub("date/descarcari/2.0.16/a.exe");
  const std::string b = d.sub("date/descarcari/2.0.17/b.exe");
  suport::ScrieFisierTest(a, "a");
  suport::ScrieFisierTest(b, "b");

  ASSERT_TRUE(m.PornesteGarda("2.0.16", a, ""));
  const std::string copie = platforma::Alatura(date, "garda/ramane.exe");
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return RuleazaDin(copie); }));
  // Until the copy's own code runs: Wine lists a new process before it maps the image, and until
  // then the file can be replaced like any other.
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return !Notite(copie).empty(); }));
  // What the fault was: the copy cannot be replaced while the earlier guard runs from it.
  EXPECT_FALSE(platforma::CopiazaAtomic(m.executabil, copie, platforma::kMod755));

  // A cycle 15 minutes later starts no second guard beside it, and says so.
  ASSERT_TRUE(m.PornesteGarda("2.0.17", b, a));
  EXPECT_EQ(porniri.size(), 1u);
  EXPECT_EQ(prins->linii, (std::vector<std::string>{"[actualizare] garda pornită mai devreme "
                                                    "rulează încă din " +
                                                    copie + ": nu pornesc alta"}));

  // Once it has ended, the next start replaces the copy and starts the guard.
  ASSERT_TRUE(suport::OmoaraDupaNume(L"ramane.exe"));
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return !RuleazaDin(copie); }));
  const auto r = m.PornesteGarda("2.0.17", b, a);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(porniri.size(), 2u);
  EXPECT_EQ(porniri[1], (std::vector<std::string>{"garda", "2.0.17", b, a}));
}

// What a user can do to the guard's folder, without a user to do it (Wine runs everything as one
// user): a copy of the guard run under another token (here the limited one of this process's
// split pair, the only other token Wine makes), a DLL planted beside it, and rules that let
// everyone write the folder. Windows keeps users from the first two by the folder's rules,
// which Wine does not enforce.
TEST(PornesteGardaWindows, CeFaceUnUtilizatorInFolderulGarzii) {
  suport::DirectorTemporar d;
  struct Curata {
    ~Curata() { suport::OmoaraDupaNume(L"ramane.exe"); }
  } curata;
  const std::string date = d.sub("date");
  mediuReal m(date);
  m.executabil = d.sub("program/ramane.exe");
  ASSERT_NO_FATAL_FAILURE(suport::CopiazaAcestProgram(m.executabil));
  std::vector<std::vector<std::string>> porniri;
  m.dep.pornesteDetasat = [&](const std::string&,
                              const std::vector<std::string>& a) -> Poate<void> {
    porniri.push_back(a);
    return {};
  };

  const std::string garda = platforma::Alatura(date, "garda");
  const std::string copie = platforma::Alatura(garda, "ramane.exe");
  ASSERT_NO_FATAL_FAILURE(suport::CopiazaAcestProgram(copie));
  ASSERT_NE(suport::PornesteCuTokenLimitat(copie, "fereastra 9.9.9"), 0ul);
  // Until the copy's own code runs: Wine lists a new process before it maps the image, and until
  // then the file can be deleted like any other.
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return !Notite(copie).empty(); }));
  suport::ScrieFisierTest(platforma::Alatura(garda, "version.dll"), "nu e al programului");

  // The guard starts all the same, from a fresh copy: the busy one went aside, the DLL went.
  const std::string a = d.sub("date/descarcari/2.0.16/a.exe");
  suport::ScrieFisierTest(a, "a");
  const auto r = m.PornesteGarda("2.0.16", a, "");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(porniri.size(), 1u);
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(garda, "version.dll")));
  EXPECT_TRUE(platforma::Exista(platforma::Alatura(date, "ramane.exe.inlocuit-1")));

  // A folder that everyone may write: no guard, and the reason names the folder.
  suport::DaTuturor(garda);
  const auto refuzat = m.PornesteGarda("2.0.16", a, "");
  ASSERT_FALSE(refuzat);
  EXPECT_TRUE(refuzat.error().text().starts_with("folderul " + garda + " poate fi scris"))
      << refuzat.error().text();
  EXPECT_EQ(porniri.size(), 1u);
}

}  // namespace
}  // namespace vidovurodore
