// The quoting read back by the Windows command-line parser itself, and the detached start with
// real processes (copies of this test program play the child; their roles are in
// primitive_test_windows.cpp).
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/slujba_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/suport/asteapta.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/drepturi_windows.h"
#include "tests/suport/programe_windows.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;

TEST(CitatArgument, CititInapoiDeWindows) {
  const std::vector<std::string> argumente = {"garda", "",         "a b",   "q\"uote", "cale\\",
                                              "x y\\", "a\\\\\"b", "ăș țî", "tab\tx",  "rând\nnou"};
  const std::wstring linie = platforma::Lat(LinieDeComanda("C:\\a b\\v.exe", argumente));
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(linie.c_str(), &n);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(n, int(argumente.size()) + 1);
  EXPECT_EQ(platforma::Ingust(argv[0]), "C:\\a b\\v.exe");
  for (std::size_t i = 0; i < argumente.size(); ++i) {
    EXPECT_EQ(platforma::Ingust(argv[i + 1]), argumente[i]);
  }
  LocalFree(argv);
}

TEST(PornesteDetasatOS, CopilulNuTineNimicAlApelantului) {
  suport::DirectorTemporar d;
  const std::string exe = d.sub("garda/mosteniri.exe");
  suport::CopiazaAcestProgram(exe);
  suport::OmoaraLaSfarsit omoara{L"mosteniri.exe"};
  EXPECT_FALSE(RuleazaDin(exe));

  // This process's output as a script that reads it sees it: an inheritable pipe, and beside
  // it another inheritable handle, as a log file would be.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, &sa, 0));
  Maner citire(r);
  Maner scriere(w);
  SetHandleInformation(citire.get(), HANDLE_FLAG_INHERIT, 0);
  Maner eveniment(CreateEventW(&sa, TRUE, FALSE, nullptr));
  ASSERT_TRUE(eveniment);
  const auto valoare = reinterpret_cast<std::uintptr_t>(eveniment.get());

  const auto pornit = pornesteDetasatOS(exe, {"garda", "a b", "", std::to_string(valoare)});
  ASSERT_TRUE(pornit) << pornit.error().text();
  scriere.inchide();

  // The reader gets the end of the output now, while the detached child still runs.
  EXPECT_TRUE(suport::AsteaptaPanaCand(
      [&] {
        DWORD n = 0;
        return !PeekNamedPipe(citire.get(), nullptr, 0, nullptr, &n, nullptr) &&
               GetLastError() == ERROR_BROKEN_PIPE;
      },
      10s));
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return platforma::Exista(exe + ".ok"); }));
  EXPECT_TRUE(RuleazaDin(exe));
  EXPECT_TRUE(RuleazaDin(d.sub("GARDA/Mosteniri.EXE"))) << "paths are compared without case";
  EXPECT_FALSE(RuleazaDin(d.sub("mosteniri.exe")));
  // Its standard handles are the null device (a character device), and the other inheritable
  // handle did not reach it.
  EXPECT_EQ(suport::CitesteFisierTest(exe + ".ok"), "2 2 2 nemostenit");
}

// Started inside a job that forbids breaking away and ends its processes when it closes, as a
// service manager may start a service. Windows reads the job's limits, and no guard starts: the
// cycle records "blocat" with the reason (the table below). Wine gives no job's limits back (they
// read as 0), so here the guard starts inside that job on the second attempt, which the log says
// once, and ends with the job: what the refusal prevents.
TEST(PornesteDetasatOS, InSlujbaCareNuLasaDesprindereaOSpuneInJurnal) {
  suport::DirectorTemporar d;
  const std::string exe = d.sub("detasat.exe");
  suport::CopiazaAcestProgram(exe);
  suport::CopiazaAcestProgram(d.sub("ramane.exe"));
  suport::OmoaraLaSfarsit omoara{L"ramane.exe"};

  Maner slujba(CreateJobObjectW(nullptr, nullptr));
  ASSERT_TRUE(slujba);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limite{};
  limite.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ASSERT_TRUE(SetInformationJobObject(slujba.get(), JobObjectExtendedLimitInformation, &limite,
                                      sizeof limite));
  std::wstring linie = L"\"" + platforma::Lat(exe) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(platforma::Lat(exe).c_str(), linie.data(), nullptr, nullptr, FALSE,
                             CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  const Maner apelant(pi.hProcess);
  const Maner fir(pi.hThread);
  ASSERT_TRUE(AssignProcessToJobObject(slujba.get(), apelant.get()));
  ResumeThread(fir.get());
  ASSERT_EQ(WaitForSingleObject(apelant.get(), 20000), WAIT_OBJECT_0);
  EXPECT_EQ(suport::CitesteFisierTest(exe + ".ok"), "ok");

  // The guard's stand-in records its process id in the name of its file.
  DWORD garda = 0;
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] {
    for (const auto& f : std::filesystem::directory_iterator(d.cale())) {
      const std::string nume = platforma::TextCale(f.path().filename());
      if (nume.starts_with("ramane.exe.") && nume.ends_with(".ok")) {
        garda = std::stoul(nume.substr(11));
        return true;
      }
    }
    return false;
  }));
  // Wine wants the full query right for IsProcessInJob.
  const Maner h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, garda));
  ASSERT_TRUE(h);
  BOOL inSlujba = FALSE;
  ASSERT_TRUE(IsProcessInJob(h.get(), slujba.get(), &inSlujba));
  EXPECT_TRUE(inSlujba);

  const std::string jurnal =
      suport::CitesteFisierTest(platforma::Alatura(d.sub("jurnal"), "vidovurodore.log"));
  const std::string rand =
      "[vidovurodore] garda a pornit în slujba serviciului, care nu o lasă să se desprindă";
  const auto unde = jurnal.find(rand);
  EXPECT_NE(unde, std::string::npos) << jurnal;
  EXPECT_EQ(jurnal.find(rand, unde + 1), std::string::npos) << "logged once";

  // Which is why it is logged: the job takes the guard along when it closes.
  slujba.inchide();
  EXPECT_EQ(WaitForSingleObject(h.get(), 10000), WAIT_OBJECT_0);
}

// A job's limits as Windows reads them: one that ends its processes when it closes takes the guard
// along when the service stops.
TEST(PornesteDetasatOS, SlujbaCareOpresteProceseleLaInchidereNuPrimesteGarda) {
  EXPECT_TRUE(windows::GardaPoateRulaInSlujba(0));
  EXPECT_TRUE(windows::GardaPoateRulaInSlujba(JOB_OBJECT_LIMIT_ACTIVE_PROCESS));
  const auto r = windows::GardaPoateRulaInSlujba(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                                 JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "slujba serviciului nu o lasă să se desprindă și își oprește procesele când se "
            "închide (limite 0x00002400): garda s-ar opri odată cu serviciul, pe care "
            "instalatorul agentului îl oprește");
}

// A copy of the guard's program that someone else runs counts for nothing: not the system's
// own. Wine runs every process as one user, so the stand-in for another account is a process
// under the limited token of this one's split pair, which Wine does make; on Windows the
// check is the token's user, the system account.
TEST(RuleazaDin, DoarProceseleSistemuluiSeNumara) {
  suport::DirectorTemporar d;
  const std::string exe = d.sub("garda/strain.exe");
  suport::CopiazaAcestProgram(exe);
  suport::OmoaraLaSfarsit omoara{L"strain.exe"};
  ASSERT_NE(suport::PornesteCuTokenLimitat(exe, "fereastra 9.9.9"), 0ul);
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] {
    Maner instantaneu(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W intrare{};
    intrare.dwSize = sizeof intrare;
    for (BOOL ok = Process32FirstW(instantaneu.get(), &intrare); ok;
         ok = Process32NextW(instantaneu.get(), &intrare)) {
      if (_wcsicmp(intrare.szExeFile, L"strain.exe") == 0) return true;
    }
    return false;
  }));
  EXPECT_FALSE(RuleazaDin(exe));
  ASSERT_TRUE(pornesteDetasatOS(exe, {"fereastra", "9.9.9"}));
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return RuleazaDin(exe); }));
}

TEST(PornesteDetasatOS, ProgramLipsa) {
  suport::DirectorTemporar d;
  const auto r = pornesteDetasatOS(d.sub("lipsă.exe"), {"garda"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().este(platforma::Fel::Negasit)) << r.error().text();
  EXPECT_FALSE(pornesteDetasatOS(d.sub("a") + std::string(1, '\0') + "b.exe", {}));
}

}  // namespace
}  // namespace vidovurodore
