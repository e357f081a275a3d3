// What a standard user of the machine can do against an update, under Wine, through the
// installed service: run the guard's copy, plant a DLL beside it, put a link in the windows'
// folder, read the state file without pause, hold the windows' copy of it; and register the
// service from a folder that everyone may write.
//
// Wine runs everything as one user and keeps no access rules, so what shows here is what the
// program does when such a thing happens, not that Windows keeps users from doing it: there the
// rules the program sets (read back below in Wine's simplified form) keep users out of "garda"
// and away from "stare.json". A process under the limited token of the test's own split pair
// stands for another account, a Unix symbolic link for a junction, and a list that lets
// Everyone write (kept as the mode 0777) for a folder that users may write.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/e2e/scena_windows.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/drepturi_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace faza = actualizare::faza;
namespace fs = std::filesystem;

class UtilizatoriWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  }
};

TEST_F(UtilizatoriWindows, NimicDinCeFaceUnUtilizatorNuOpresteActualizarea) {
  ScenaWindows s;
  s.instalatoare(0);
  s.publica();
  // The guard's copy, as an earlier cycle left it, run by someone else as a window that stays.
  const std::string copie = platforma::Alatura(s.garda(), "vidovurodore.exe");
  fs::create_directories(platforma::CaleDin(s.ferestre()));
  ASSERT_TRUE(
      CopyFileW(platforma::Lat(CaleaVidovurodore()).c_str(), platforma::Lat(copie).c_str(), FALSE));
  ASSERT_NE(suport::PornesteCuTokenLimitat(copie, "fereastra 9.9.9"), 0ul);
  ASSERT_TRUE(AsteaptaPanaCand([&] { return !ProceseleDin(s.garda()).empty(); }, 20s));
  // A DLL beside it, and in the windows' folder a link to a folder of the user's.
  suport::ScrieFisierTest(platforma::Alatura(s.garda(), "version.dll"), "x");
  const std::string alLui = s.d.sub("al-utilizatorului");
  suport::ScrieFisierTest(platforma::Alatura(alLui, "ramane"), "x");
  const suport::Legatura leg(alLui, platforma::Alatura(s.ferestre(), "7"));
  ASSERT_TRUE(leg.facuta());

  // A reader of "stare.json" many times a second, as the windows were (not without any pause:
  // under Wine every open reader stops a rename, and one that never lets go would starve the
  // writer, which Windows would not); and a holder of the windows' copy that shares no delete,
  // from its first write to the end.
  const std::string stare = platforma::Alatura(s.dirDate, "stare.json");
  const std::string vedere = platforma::Alatura(s.ferestre(), "stare.json");
  std::atomic<int> citiri{0};
  std::jthread cititor([&](std::stop_token stop) {
    for (; !stop.stop_requested(); std::this_thread::sleep_for(2ms)) {
      citiri += platforma::CitesteFisier(stare).has_value();
    }
  });
  HANDLE tinut = INVALID_HANDLE_VALUE;
  std::jthread detinator([&](std::stop_token stop) {
    while (!stop.stop_requested() && tinut == INVALID_HANDLE_VALUE) {
      tinut = CreateFileW(platforma::Lat(vedere).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      std::this_thread::sleep_for(5ms);
    }
  });

  s.porneste(R"({"ocupat": 0})");
  ASSERT_EQ(s.ruleaza({"instaleaza"}).cod, 0);
  EXPECT_TRUE(s.asteaptaFaza(faza::kReusit, 180s))
      << s.stare().Faza << ": " << s.stare().Motiv << "\n"
      << s.jurnal();
  cititor.request_stop();
  cititor.join();
  detinator.request_stop();
  detinator.join();
  EXPECT_NE(tinut, INVALID_HANDLE_VALUE);
  if (tinut != INVALID_HANDLE_VALUE) CloseHandle(tinut);

  const std::string jurnal = s.jurnal();
  EXPECT_GT(citiri.load(), 0);
  EXPECT_EQ(jurnal.find("rulează încă"), std::string::npos) << jurnal;
  EXPECT_NE(jurnal.find("copia stării pentru ferestre nu s-a scris"), std::string::npos) << jurnal;
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(s.garda(), "version.dll")));
  EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(alLui, "ramane")), "x");

  // The rules the program set, as Wine reads them back: Everyone writes nothing, reads and runs
  // the windows' folder, and does not even read the rest. "stare.json" is a new file since the
  // guard's start set the rules: on Windows it inherits them from its folder, under Wine it has
  // the mode of a new file, readable by all, so only that it is not writable shows.
  for (const std::string& privat :
       {s.dirDate, platforma::Alatura(s.dirDate, "descarcari"), s.garda(), copie}) {
    EXPECT_EQ(suport::CePotOamenii(privat), 0ul) << privat;
  }
  EXPECT_EQ(suport::CeScriuOamenii(stare), "");
  EXPECT_EQ(suport::CeScriuOamenii(s.ferestre()), "");
  EXPECT_EQ(suport::CePotOamenii(s.ferestre()), suport::kCitireRulare);
}

// An administrator registering the service from a folder that users may write would give them
// the system account: refused, with the folder named, and nothing registered.
TEST_F(UtilizatoriWindows, InstaleazaRefuzaUnFolderPeCareIlPotScrieAltii) {
  ScenaWindows s;
  const std::string folder = s.d.sub("descarcat");
  const std::string exe = platforma::Alatura(folder, "vidovurodore.exe");
  fs::create_directories(platforma::CaleDin(folder));
  ASSERT_TRUE(
      CopyFileW(platforma::Lat(CaleaVidovurodore()).c_str(), platforma::Lat(exe).c_str(), FALSE));
  suport::DaTuturor(folder);
  auto r = Ruleaza({.exe = exe, .args = {"instaleaza"}}, 30s);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->cod, 1);
  EXPECT_NE(r->erori.find("serviciul nu se înregistrează dintr-un loc pe care îl pot schimba și "
                          "alții: folderul " +
                          folder + " poate fi scris sau înlocuit"),
            std::string::npos)
      << r->erori;
  SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(m, nullptr);
  SC_HANDLE serviciu = OpenServiceW(m, platforma::Lat(kServiciu).c_str(), SERVICE_QUERY_STATUS);
  EXPECT_EQ(serviciu, nullptr);
  if (serviciu != nullptr) CloseServiceHandle(serviciu);
  CloseServiceHandle(m);
}

}  // namespace
}  // namespace e2e
