// The Windows primitives with real processes: copies of this test program play the agent, the
// installers, the version query and the window.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cmd/vidovurodore/garda/primitive_os.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/os/serviciu_local_windows.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text_windows.h"
#include "tests/suport/asteapta.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/jurnal_prins.h"
#include "tests/suport/programe_windows.h"

namespace vidovurodore {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::wstring caleaMea() {
  std::wstring cale(32768, L'\0');
  cale.resize(GetModuleFileNameW(nullptr, cale.data(), static_cast<DWORD>(cale.size())));
  return cale;
}

// This program's arguments, joined by "|", each followed by one.
std::string argumenteleMele() {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  std::string r;
  for (int i = 1; i < n; ++i) r += platforma::Ingust(argv[i]) + "|";
  LocalFree(argv);
  return r;
}

// Writes `text` to `cale` + ".tmp" and renames it to `cale`, so that a reader sees it whole.
void scrieIntreg(const std::wstring& cale, const std::string& text) {
  const std::wstring tmp = cale + L".tmp";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD scris = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &scris, nullptr);
  CloseHandle(f);
  MoveFileExW(tmp.c_str(), cale.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The account of this process's token: "LS" LOCAL SERVICE, "SY" the system account, "AL" another.
std::string contulMeu() {
  HANDLE t = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &t)) return "AL";
  std::vector<BYTE> b(SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER));
  DWORD n = 0;
  const bool citit =
      GetTokenInformation(t, TokenUser, b.data(), static_cast<DWORD>(b.size()), &n) != FALSE;
  CloseHandle(t);
  if (!citit) return "AL";
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid;
  if (IsWellKnownSid(sid, WinLocalServiceSid)) return "LS";
  if (IsWellKnownSid(sid, WinLocalSystemSid)) return "SY";
  return "AL";
}

// What the program runs with, in one line of at most 40 bytes (the version query keeps no more):
// "s" and its account (contulMeu); "w" and its window station: "L" LOCAL SERVICE's own
// (Service-0x0-3e5$), "Y" the system account's (Service-0x0-3e7$), "0" WinSta0, "?" another;
// "m" and its image-load mitigations, one digit each for System32 first, no remote images, no
// low-label images ("m-" when they cannot be read); "d1" when its working folder is its own
// folder; "c1" when its PATH is the system's folders alone and the variable VIDOVURODORE_PROBA of
// its parent did not reach it.
std::string faptele(const std::wstring& cale) {
  std::string r = "s" + contulMeu() + " w";
  wchar_t nume[64] = {};
  DWORD n = 0;
  const HWINSTA statie = GetProcessWindowStation();
  if (statie == nullptr ||
      !GetUserObjectInformationW(statie, UOI_NAME, nume, sizeof nume - sizeof(wchar_t), &n)) {
    r += "?";
  } else if (CompareStringOrdinal(nume, -1, L"Service-0x0-3e5$", -1, TRUE) == CSTR_EQUAL) {
    r += "L";
  } else if (CompareStringOrdinal(nume, -1, L"Service-0x0-3e7$", -1, TRUE) == CSTR_EQUAL) {
    r += "Y";
  } else if (CompareStringOrdinal(nume, -1, L"WinSta0", -1, TRUE) == CSTR_EQUAL) {
    r += "0";
  } else {
    r += "?";
  }
  PROCESS_MITIGATION_IMAGE_LOAD_POLICY incarcare{};
  if (GetProcessMitigationPolicy(GetCurrentProcess(), ProcessImageLoadPolicy, &incarcare,
                                 sizeof incarcare)) {
    r += " m" + std::to_string(incarcare.PreferSystem32Images) +
         std::to_string(incarcare.NoRemoteImages) +
         std::to_string(incarcare.NoLowMandatoryLabelImages);
  } else {
    r += " m-";
  }

  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  std::wstring alMeu = cale.substr(0, cale.find_last_of(L"\\/"));
  r += CompareStringOrdinal(folder.c_str(), -1, alMeu.c_str(), -1, TRUE) == CSTR_EQUAL ||
               CompareStringOrdinal(folder.c_str(), -1, (alMeu + L"\\").c_str(), -1, TRUE) ==
                   CSTR_EQUAL
           ? " d1"
           : " d0";
  auto variabila = [](const wchar_t* nume) {
    std::wstring v(32768, L'\0');
    const DWORD k = GetEnvironmentVariableW(nume, v.data(), static_cast<DWORD>(v.size()));
    v.resize(k);
    return k == 0 ? std::wstring() : v;
  };
  const std::wstring w = variabila(L"SystemRoot");
  const bool curat =
      !w.empty() && variabila(L"PATH") == w + L"\\System32;" + w + L";" + w + L"\\System32\\Wbem" &&
      variabila(L"VIDOVURODORE_PROBA").empty();
  r += curat ? " c1" : " c0";
  return r;
}

// Wine says that it is Wine through an export of its ntdll.
bool SubWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The event through which incarcare-<pid>.exe tells a second run from the first.
std::wstring evenimentulIncarcarii(DWORD pid) {
  return L"Global\\VidovurodoreProbaIncarcare-" + std::to_wstring(pid);
}

// A copy of this program under another name plays a part and never reaches the tests:
//   cod-<n>.exe       records its arguments in <exe>.argumente and exits with n;
//   versiune.exe      prints two lines when its only argument is --versiune, else exits with 9;
//   identitate.exe    prints what it runs with (see faptele);
//   incarcare-<p>.exe the first time the event of process p (evenimentulIncarcarii) is found
//                     unset, sets it and ends as the loader does when a library fails to start
//                     (0xC0000142); once it is set, prints 2.0.16;
//   nubrisk-tray.exe  creates its session's stop event and the global one, writes <exe>.gata and
//                     exits when one is set; given "surd", it ignores them;
//   inregistreaza.exe records its arguments and working folder in <exe>.ok;
//   ramane.exe        records its arguments and working folder in <exe>.<pid>.ok, then sleeps
//                     for two minutes, as a window that stays open;
//   mosteniri.exe     records in <exe>.ok the file types of its standard handles and whether
//                     the handle whose value is its last argument reached it, then sleeps for
//                     two minutes;
//   cu-copil-<n>.exe  an installer with a program of its own: records its process id in
//                     <exe>.pid, starts copil.exe beside it, waits until it runs, then exits with
//                     n, or hangs when n is "agatat";
//   copil.exe         opens blocat.txt beside it for writing, sharing nothing, records its
//                     process id in <exe>.pid and sleeps for two minutes, holding the file;
//   rescrie.exe       an installer that writes blocat.txt beside it: exits with 0, or with 5
//                     when the file is held;
//   detasat.exe       logs into the folder "jurnal" beside it, starts ramane.exe beside it
//                     detached, records "ok" or the error in <exe>.ok and exits;
//   any other name    sleeps for two minutes.
const bool kRol = [] {
  const std::wstring cale = caleaMea();
  std::wstring nume = cale.substr(cale.find_last_of(L"\\/") + 1);
  std::transform(nume.begin(), nume.end(), nume.begin(), ::towlower);
  if (nume == L"vidovurodore_test.exe") return false;
  if (nume.starts_with(L"cod-")) {
    scrieIntreg(cale + L".argumente", argumenteleMele());
    ExitProcess(static_cast<UINT>(std::stoul(nume.substr(4))));
  }
  if (nume == L"versiune.exe") {
    if (argumenteleMele() != "--versiune|") ExitProcess(9);
    const char text[] = "2.0.16\r\nalt rând\r\n";
    DWORD scris = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &scris, nullptr);
    ExitProcess(0);
  }
  if (nume == L"identitate.exe") {
    const std::string text = faptele(cale) + "\r\n";
    DWORD scris = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &scris,
              nullptr);
    ExitProcess(0);
  }
  if (nume.starts_with(L"incarcare-")) {
    const std::wstring eveniment =
        evenimentulIncarcarii(static_cast<DWORD>(std::stoul(nume.substr(10, nume.size() - 14))));
    const HANDLE e = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, eveniment.c_str());
    if (e == nullptr) ExitProcess(92);
    if (WaitForSingleObject(e, 0) != WAIT_OBJECT_0) {
      SetEvent(e);
      ExitProcess(0xC0000142);
    }
    const char text[] = "2.0.16\r\n";
    DWORD scris = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &scris, nullptr);
    ExitProcess(0);
  }
  if (nume == L"nubrisk-tray.exe") {
    DWORD sesiune = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &sesiune);
    const std::wstring alSesiunii = L"Global\\TolvaneVadedarOprire-" + std::to_wstring(sesiune);
    HANDLE e[2] = {CreateEventW(nullptr, TRUE, FALSE, alSesiunii.c_str()),
                   CreateEventW(nullptr, TRUE, FALSE, L"Global\\TolvaneVadedarOprire")};
    scrieIntreg(cale + L".gata", "");
    if (argumenteleMele() == "surd|") Sleep(120000);
    WaitForMultipleObjects(2, e, FALSE, 120000);
    ExitProcess(0);
  }
  if (nume == L"inregistreaza.exe") {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    scrieIntreg(cale + L".ok", argumenteleMele() + "\n" + platforma::Ingust(folder));
    ExitProcess(0);
  }
  if (nume == L"ramane.exe") {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    scrieIntreg(cale + L"." + std::to_wstring(GetCurrentProcessId()) + L".ok",
                argumenteleMele() + "\n" + platforma::Ingust(folder));
  }
  if (nume == L"mosteniri.exe") {
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
    const auto valoare = n > 1 ? std::stoull(argv[n - 1]) : 0;
    LocalFree(argv);
    std::string tipuri;
    for (const DWORD care : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      tipuri += std::to_string(GetFileType(GetStdHandle(care))) + " ";
    }
    DWORD flags = 0;
    const bool mostenit = GetHandleInformation(reinterpret_cast<HANDLE>(valoare), &flags);
    scrieIntreg(cale + L".ok", tipuri + (mostenit ? "mostenit" : "nemostenit"));
  }
  const std::wstring folder = cale.substr(0, cale.find_last_of(L"\\/") + 1);
  if (nume.starts_with(L"cu-copil-")) {
    scrieIntreg(cale + L".pid", std::to_string(GetCurrentProcessId()));
    const std::wstring copil = folder + L"copil.exe";
    std::wstring linie = L"\"" + copil + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(copil.c_str(), linie.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
      ExitProcess(90);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    while (GetFileAttributesW((copil + L".pid").c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    if (nume == L"cu-copil-agatat.exe") Sleep(120000);
    ExitProcess(static_cast<UINT>(std::stoul(nume.substr(9))));
  }
  if (nume == L"copil.exe") {
    const HANDLE f = CreateFileW((folder + L"blocat.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) ExitProcess(91);
    scrieIntreg(cale + L".pid", std::to_string(GetCurrentProcessId()));
  }
  if (nume == L"detasat.exe") {
    const std::string dir = platforma::Ingust(folder);
    auto inchide = pornesteJurnalul(platforma::Alatura(dir, "jurnal"));
    const auto r = pornesteDetasatOS(platforma::Alatura(dir, "ramane.exe"), {"garda"});
    inchide();
    scrieIntreg(cale + L".ok", r ? "ok" : r.error().text());
    ExitProcess(0);
  }
  if (nume == L"rescrie.exe") {
    const HANDLE f = CreateFileW((folder + L"blocat.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) ExitProcess(5);
    CloseHandle(f);
    ExitProcess(0);
  }
  Sleep(120000);
  ExitProcess(0);
}();

std::string sesiuneaMea() {
  DWORD s = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &s);
  return std::to_string(s);
}

// The processes a test starts, terminated at its end whatever happened.
class ProceseDeTest {
 public:
  ~ProceseDeTest() {
    for (HANDLE h : procese_) {
      TerminateProcess(h, 1);
      WaitForSingleObject(h, 5000);
      CloseHandle(h);
    }
  }
  DWORD porneste(const std::string& exe, const std::string& argumente = "") {
    std::wstring linie = L"\"" + platforma::Lat(exe) + L"\" " + platforma::Lat(argumente);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const bool pornit = CreateProcessW(platforma::Lat(exe).c_str(), linie.data(), nullptr, nullptr,
                                       FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    const DWORD eroare = GetLastError();
    EXPECT_TRUE(pornit) << exe << ": error " << eroare;
    CloseHandle(pi.hThread);
    procese_.push_back(pi.hProcess);
    return pi.dwProcessId;
  }

 private:
  std::vector<HANDLE> procese_;
};

struct Programe : ::testing::Test {
  std::string folder() const { return d.sub("cu spații ăș"); }
  std::string cale(const std::string& nume) const { return platforma::Alatura(folder(), nume); }
  OptiuniPrimitive optiuni() const {
    auto o = optiuniPrimitive(d.sub("date"), "");
    o.folderProgram = folder();
    return o;
  }
  suport::DirectorTemporar d;
};

TEST_F(Programe, InstalatorulCoduriArgumenteSiLimita) {
  for (const int cod : {0, 2, 3}) {
    const std::string exe = cale("cod-" + std::to_string(cod) + ".exe");
    suport::CopiazaAcestProgram(exe);
    const auto r = ruleazaNSIS(exe);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, cod);
    EXPECT_EQ(platforma::CitesteFisier(exe + ".argumente").value_or(""), "/S|/ACTUALIZARE|");
  }
  suport::CopiazaAcestProgram(cale("agatat.exe"));
  const auto inceput = std::chrono::steady_clock::now();
  const auto agatat = ruleazaNSIS(cale("agatat.exe"), 2s);
  EXPECT_LT(std::chrono::steady_clock::now() - inceput, 15s);
  ASSERT_FALSE(agatat);
  EXPECT_EQ(agatat.error().text(), "instalatorul nu s-a terminat în 2s");
  EXPECT_TRUE(agatat.error().este(platforma::Fel::TimpExpirat));
  EXPECT_FALSE(ruleazaNSIS(cale("lipsă.exe")));
}

// Whether the process whose id `fisier` records has ended (or never ran).
bool sAIncheiat(const std::string& fisier) {
  const auto pid = platforma::CitesteFisier(fisier);
  if (!pid) return true;
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(*pid));
  if (h == nullptr) return true;
  const bool incheiat = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return incheiat;
}

// An installer that starts a program of its own: at the limit both are ended, so the rollback
// installer finds the file that the program held free; one that exits leaving its program running
// takes the program along.
TEST_F(Programe, InstalatorulSeIncheieCuTotCePornesteElInclusivLaLimita) {
  for (const auto* nume : {"cu-copil-agatat.exe", "cu-copil-0.exe", "copil.exe", "rescrie.exe"}) {
    suport::CopiazaAcestProgram(cale(nume));
  }
  suport::OmoaraLaSfarsit omoaraCopilul{L"copil.exe"};
  suport::OmoaraLaSfarsit omoaraInstalatorul{L"cu-copil-agatat.exe"};
  auto jurnal = std::make_shared<suport::JurnalPrins>();
  platforma::SeteazaIesireaJurnalului(jurnal);
  struct Reda {
    ~Reda() { platforma::SeteazaIesireaJurnalului(nullptr); }
  } reda;
  auto o = optiuni();
  o.caleVeche = cale("rescrie.exe");
  o.limitaInstalator = 3s;
  auto p = primitiveOS(o);

  const auto agatat = p->RuleazaInstalatorul(cale("cu-copil-agatat.exe"), {});
  ASSERT_FALSE(agatat);
  EXPECT_EQ(agatat.error().text(), "instalatorul nu s-a terminat în 3s");
  ASSERT_TRUE(platforma::Exista(cale("copil.exe.pid"))) << "the program ran before the limit";
  EXPECT_TRUE(sAIncheiat(cale("cu-copil-agatat.exe.pid")));
  EXPECT_TRUE(sAIncheiat(cale("copil.exe.pid")));
  const auto intoarcere = p->Intoarce();
  EXPECT_TRUE(intoarcere) << intoarcere.error().text();

  platforma::StergeFisier(cale("copil.exe.pid"));
  const auto zero = p->RuleazaInstalatorul(cale("cu-copil-0.exe"), {});
  ASSERT_TRUE(zero) << zero.error().text();
  EXPECT_EQ(*zero, 0);
  ASSERT_TRUE(platforma::Exista(cale("copil.exe.pid")));
  EXPECT_TRUE(sAIncheiat(cale("copil.exe.pid")));
  EXPECT_EQ(jurnal->linii,
            std::vector<std::string>{"[garda] instalatorul a ieșit lăsând 1 procese pornite de el; "
                                     "le-am oprit"});
}

TEST_F(Programe, VersiuneaDinPrimulRand) {
  suport::CopiazaAcestProgram(cale("versiune.exe"));
  suport::CopiazaAcestProgram(cale("cod-1.exe"));
  suport::CopiazaAcestProgram(cale("agatat.exe"));
  EXPECT_EQ(versiuneaBinaruluiOS(cale("versiune.exe")), "2.0.16");
  EXPECT_EQ(versiuneaBinaruluiOS(cale("cod-1.exe")), "");
  EXPECT_EQ(versiuneaBinaruluiOS(cale("agatat.exe"), 2s), "");
  EXPECT_EQ(versiuneaBinaruluiOS(cale("lipsă.exe")), "");
}

// The agent's program runs in its own folder, with the system's folders alone on PATH and nothing
// of this process's environment, either as LOCAL SERVICE on that account's own window station, or,
// where Windows will not give this process that account (it is not the system account), as this
// process with the image-load mitigations (System32 first, no remote image, no low-label image).
// Windows gives the LOCAL SERVICE logon to the system account alone: the kit runs these tests as
// the system account on a real machine (VIDOVURODORE_CA_SISTEMUL=1), where the first form must
// be the one that runs; run by an administrator, the second. Wine makes up a handle for every
// logon, which is not a token, and neither keeps nor reports the mitigations: under Wine only the
// second form runs and its mitigations are asked of Windows alone.
TEST_F(Programe, VersiuneaCaServiciuLocalSauCuIncarcareaLimitata) {
  suport::CopiazaAcestProgram(cale("agent/identitate.exe"));
  SetEnvironmentVariableW(L"VIDOVURODORE_PROBA", L"1");
  const std::string faptele = versiuneaBinaruluiOS(cale("agent/identitate.exe"));
  SetEnvironmentVariableW(L"VIDOVURODORE_PROBA", nullptr);
  const auto are = [&](const char* fapt) {
    return (" " + faptele + " ").find(std::string(" ") + fapt + " ") != std::string::npos;
  };
  for (const char* fapt : {"d1", "c1"}) EXPECT_TRUE(are(fapt)) << fapt << ": " << faptele;
  const std::string eu = contulMeu();
  if (std::getenv("VIDOVURODORE_CA_SISTEMUL") != nullptr) {
    ASSERT_EQ(eu, "SY") << "the kit runs this test as the system account";
  }
  if (SubWine()) {
    EXPECT_TRUE(are(("s" + eu).c_str())) << faptele;
  } else if (eu == "SY") {
    for (const char* fapt : {"sLS", "wL"}) EXPECT_TRUE(are(fapt)) << fapt << ": " << faptele;
  } else {
    for (const char* fapt : {"m111"}) EXPECT_TRUE(are(fapt)) << fapt << ": " << faptele;
    EXPECT_TRUE(are(("s" + eu).c_str())) << faptele;
  }
}

// A program that ends as the loader does when a library fails to start (0xC0000142) has no
// version, and is not run again: a library that can end its process can choose the code, and a
// second run decided by it would be a way to another identity.
TEST_F(Programe, VersiuneaNuSeCereDinNouDupaCodulCopilului) {
  SECURITY_DESCRIPTOR sd{};
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  // Open to any account the query may run as; the test's own object, gone with it.
  SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  Maner eveniment(
      CreateEventW(&sa, TRUE, FALSE, evenimentulIncarcarii(GetCurrentProcessId()).c_str()));
  ASSERT_TRUE(eveniment.valid()) << GetLastError();
  const std::string exe = cale("agent/incarcare-" + std::to_string(GetCurrentProcessId()) + ".exe");
  suport::CopiazaAcestProgram(exe);
  EXPECT_EQ(versiuneaBinaruluiOS(exe), "");
  EXPECT_EQ(WaitForSingleObject(eveniment.get(), 0), WAIT_OBJECT_0) << "the program never ran";
}

// The errors with which Windows refuses another account's token, from CreateProcessAsUserW's
// documentation and the token calls it makes, send the query to its second form; a program that
// no one can run does not.
TEST(IdentitateaInterogarii, ErorileCareRefuzaContul) {
  const struct {
    DWORD cod;
    bool refuz;
  } cazuri[] = {
      {ERROR_PRIVILEGE_NOT_HELD, true}, {ERROR_ACCESS_DENIED, true},
      {ERROR_BAD_TOKEN_TYPE, true},     {ERROR_TOKEN_ALREADY_IN_USE, true},
      {ERROR_INVALID_HANDLE, true},     {ERROR_NO_SUCH_LOGON_SESSION, true},
      {ERROR_NOT_SUPPORTED, true},      {ERROR_CALL_NOT_IMPLEMENTED, true},
      {ERROR_FILE_NOT_FOUND, false},    {ERROR_PATH_NOT_FOUND, false},
      {ERROR_BAD_EXE_FORMAT, false},    {ERROR_NOT_ENOUGH_MEMORY, false},
  };
  for (const auto& c : cazuri) EXPECT_EQ(windows::RefuzaIdentitatea(c.cod), c.refuz) << c.cod;
}

TEST_F(Programe, AgentiiGasitiOpritiPrinEvenimenteSiOmorati) {
  ProceseDeTest procese;
  const std::string normal = d.sub("a/nubrisk-tray.exe");
  const std::string mari = d.sub("b/NUBRISK-TRAY.EXE");
  const std::string surd = d.sub("c/nubrisk-tray.exe");
  const std::string altul = d.sub("d/altceva.exe");
  for (const auto& exe : {normal, mari, surd, altul}) suport::CopiazaAcestProgram(exe);
  const DWORD pidNormal = procese.porneste(normal);
  const DWORD pidMari = procese.porneste(mari);
  const DWORD pidSurd = procese.porneste(surd, "surd");
  const DWORD pidAltul = procese.porneste(altul);
  for (const auto& exe : {normal, mari, surd}) {
    ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return platforma::Exista(exe + ".gata"); })) << exe;
  }

  auto p = primitiveOS(optiuni());
  EXPECT_FALSE(p->VidovurodoreulRuleaza());
  const auto lista = p->ProceseleAgentului();
  ASSERT_TRUE(lista) << lista.error().text();
  const std::string sesiune = sesiuneaMea() == "0" ? "" : sesiuneaMea();
  std::set<std::int64_t> gasite;
  for (const auto& proces : *lista) {
    gasite.insert(proces.PID);
    EXPECT_EQ(proces.Unde, sesiune);
    EXPECT_TRUE(p->Traieste(proces));
  }
  ASSERT_TRUE(gasite.contains(pidNormal) && gasite.contains(pidMari) && gasite.contains(pidSurd));
  EXPECT_FALSE(gasite.contains(pidAltul));

  ASSERT_TRUE(p->CereIesirea(*lista));
  const auto al = [&](DWORD pid) {
    return *std::ranges::find(*lista, std::int64_t{pid}, &actualizare::procesAgent::PID);
  };
  EXPECT_TRUE(suport::AsteaptaPanaCand(
      [&] { return !p->Traieste(al(pidNormal)) && !p->Traieste(al(pidMari)); }));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(p->Traieste(al(pidSurd)));
  ASSERT_TRUE(p->Omoara(al(pidSurd)));
  EXPECT_TRUE(suport::AsteaptaPanaCand([&] { return !p->Traieste(al(pidSurd)); }));
}

TEST_F(Programe, PornitInSesiuneCuArgumenteleNeschimbate) {
  const std::string exe = cale("inregistreaza.exe");
  suport::CopiazaAcestProgram(exe);
  ASSERT_TRUE(
      pornesteCaOmul(sesiuneaMea(), exe, {"a b", "q\"uote", "", "ăș țî", "x\\y\\"}, folder()));
  ASSERT_TRUE(suport::AsteaptaPanaCand([&] { return platforma::Exista(exe + ".ok"); }));
  EXPECT_EQ(platforma::CitesteFisier(exe + ".ok").value_or(""),
            "a b|q\"uote||ăș țî|x\\y\\|\n" + folder());

  EXPECT_EQ(platforma::TextEroare(pornesteCaOmul("abc", exe, {}, folder())),
            "numărul sesiunii \"abc\" nu se poate citi: sintaxă nevalidă");
}

// The windows' records: "<arguments>\n<working folder>", one per window, in any order.
std::multiset<std::string> inregistrarileFerestrelor(const std::string& ferestre) {
  std::multiset<std::string> r;
  std::error_code ec;
  for (const auto& f : fs::recursive_directory_iterator(platforma::CaleDin(ferestre), ec)) {
    const std::string cale = platforma::TextCale(f.path());
    if (cale.ends_with(".ok")) r.insert(platforma::CitesteFisier(cale).value_or(""));
  }
  return r;
}

TEST_F(Programe, FerestreleUneiRulariDinCopiaLorCatTimpCeleDinainteRuleaza) {
  auto o = optiuni();
  o.executabil = d.sub("garda/ramane.exe");
  suport::CopiazaAcestProgram(o.executabil);
  suport::OmoaraLaSfarsit omoara{L"ramane.exe"};
  const std::string ferestre = d.sub("garda/fereastra");
  const auto inregistrate = [&](std::size_t n) {
    return suport::AsteaptaPanaCand(
        [&] { return inregistrarileFerestrelor(ferestre).size() == n; });
  };

  // Two sessions of one run: the second window starts while the first runs from the copy,
  // which Windows would not let anyone replace.
  auto p = primitiveOS(o);
  ASSERT_TRUE(p->DeschideFereastra(sesiuneaMea(), "2.0.16"));
  ASSERT_TRUE(inregistrate(1));
  const auto doi = p->DeschideFereastra(sesiuneaMea(), "2.0.16");
  ASSERT_TRUE(doi) << doi.error().text();
  ASSERT_TRUE(inregistrate(2));

  // The next run, while both windows of the last one still run, gets a copy of its own.
  auto urmatoarea = primitiveOS(o);
  const auto trei = urmatoarea->DeschideFereastra(sesiuneaMea(), "2.0.17");
  ASSERT_TRUE(trei) << trei.error().text();
  ASSERT_TRUE(inregistrate(3));
  const std::string prima = d.sub("garda\\fereastra\\1");
  const std::string aDoua = d.sub("garda\\fereastra\\2");
  EXPECT_EQ(
      inregistrarileFerestrelor(ferestre),
      (std::multiset<std::string>{"fereastra|2.0.16|\n" + prima, "fereastra|2.0.16|\n" + prima,
                                  "fereastra|2.0.17|\n" + aDoua}));
  EXPECT_FALSE(platforma::Exista(platforma::Alatura(prima, "ramane.exe.nou")));
}

}  // namespace
}  // namespace vidovurodore
