// What the built program tells operators under Wine. "stare": the service as the service control
// manager reports it, the state file, and a damaged one. Wine runs everything as one user, so the
// windows' copy that a standard user reads on Windows (the data folder is the system's and the
// Administrators' alone) is shown by the Linux build's test as `nobody`. The Event Log: the source
// that "instaleaza" registers and "sterge" removes, and the message table in the executable.
// Wine keeps no event log (ReportEventW only prints to its debug channel), so the events
// themselves are tested through the writer's seam and, on Linux, through syslog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "actualizare/evenimente.h"
#include "actualizare/inregistrari.h"
#include "cmd/vidovurodore/serviciu/serviciu_windows.h"
#include "platforma/json.h"
#include "platforma/text_windows.h"
#include "tests/e2e/scena_windows.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/stari.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The program's standard output is in text mode: its lines end in CR LF.
Rezultat FaraCr(Rezultat r) {
  std::erase(r.iesire, '\r');
  return r;
}

// A value of the event source's key; nullopt when the key or the value is absent.
std::optional<std::wstring> Text(const wchar_t* valoare) {
  wchar_t buf[1024];
  DWORD n = sizeof buf;
  const std::wstring cheie = platforma::Lat(vidovurodore::CheiaSurseiEvenimentelor());
  if (RegGetValueW(HKEY_LOCAL_MACHINE, cheie.c_str(), valoare, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, buf, &n) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buf);
}
std::optional<DWORD> Numar(const wchar_t* valoare) {
  DWORD v = 0, n = sizeof v;
  const std::wstring cheie = platforma::Lat(vidovurodore::CheiaSurseiEvenimentelor());
  if (RegGetValueW(HKEY_LOCAL_MACHINE, cheie.c_str(), valoare, RRF_RT_REG_DWORD, nullptr, &v, &n) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return v;
}

TEST(StareWindows, ServiciulDinManagerSiVerdictul) {
  VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  ScenaWindows s;
  const std::string cale = platforma::Alatura(s.dirDate, "stare.json");
  actualizare::Stare laZi;
  laZi.Instalata = "2.0.15";
  laZi.ManifestLa = platforma::Timp::Acum().plus(-1h);
  laZi.La = platforma::Timp::Acum();
  ASSERT_TRUE(platforma::CreeazaDirector(s.dirDate, std::filesystem::perms(0755)));
  ASSERT_TRUE(actualizare::ScrieStarea(cale, laZi));

  // Not registered: a person must install it, whatever the state says.
  Rezultat r = FaraCr(s.ruleaza({"stare"}));
  EXPECT_EQ(r.cod, 1) << r.iesire << r.erori;
  EXPECT_NE(r.iesire.find("versiunea instalată: 2.0.15\n"), std::string::npos) << r.iesire;
  EXPECT_NE(r.iesire.find("serviciul: neînregistrat, nu rulează\n"), std::string::npos) << r.iesire;

  // Registered and running: up to date, before and after its first cycle (which finds no server
  // and leaves the recent manifest's time alone).
  r = s.ruleaza({"instaleaza"});
  ASSERT_EQ(r.cod, 0) << r.erori;
  ASSERT_TRUE(AsteaptaServiciul(kServiciu, SERVICE_RUNNING, 20s));
  // The event source names the service's program, whose message table the Event Log reads.
  std::string exe = s.exe;
  std::replace(exe.begin(), exe.end(), '/', '\\');
  EXPECT_EQ(Text(L"EventMessageFile"), platforma::Lat(exe));
  EXPECT_EQ(Numar(L"TypesSupported"), DWORD{7});
  r = s.ruleaza({"stare", "--json"});
  EXPECT_EQ(r.cod, 0) << r.iesire;
  auto j = platforma::ParseazaJson(r.iesire);
  ASSERT_TRUE(j) << r.iesire;
  EXPECT_EQ((*j)["verdict"], "la-zi");
  EXPECT_EQ((*j)["serviciu"]["inregistrat"], true);
  EXPECT_EQ((*j)["serviciu"]["ruleaza"], true);
  EXPECT_EQ((*j)["instalata"], "2.0.15");

  // A damaged state needs a person.
  r = s.ruleaza({"opreste"});
  ASSERT_EQ(r.cod, 0) << r.erori;
  suport::ScrieFisierTest(cale, suport::kStareStricata);
  r = FaraCr(s.ruleaza({"stare"}));
  EXPECT_EQ(r.cod, 1) << r.iesire;
  EXPECT_NE(r.iesire.find("verdict: cere un om (stare.json nu se poate citi: "), std::string::npos)
      << r.iesire;

  // Removed with the service.
  r = s.ruleaza({"sterge"});
  ASSERT_EQ(r.cod, 0) << r.erori;
  EXPECT_FALSE(Text(L"EventMessageFile"));
  EXPECT_FALSE(Numar(L"TypesSupported"));
}

// Each event's message, read from the executable as the Event Log reads it, with the event's
// one string put in.
TEST(EvenimenteWindows, FiecareIdAreMesajInExecutabil) {
  VIDOVURODORE_CERE(!CaleaVidovurodore().empty(), "no vidovurodore in this build");
  const HMODULE m = LoadLibraryExW(platforma::Lat(CaleaVidovurodore()).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(m) << GetLastError();
  const std::wstring motiv = platforma::Lat("2.0.15: agentul nu s-a închis");
  for (const std::uint32_t id : actualizare::eveniment::kToate) {
    SCOPED_TRACE(id);
    wchar_t* text = nullptr;
    DWORD_PTR argumente[] = {reinterpret_cast<DWORD_PTR>(motiv.c_str())};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                       FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   m, id, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                   reinterpret_cast<va_list*>(argumente));
    ASSERT_GT(n, 0u) << GetLastError();
    const std::string mesaj = platforma::Ingust(text);
    LocalFree(text);
    EXPECT_NE(mesaj.find("2.0.15: agentul nu s-a închis"), std::string::npos) << mesaj;
  }
  // An ID that is not an event has no message.
  wchar_t* text = nullptr;
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           m, 99, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr),
            0u);
  FreeLibrary(m);
}

}  // namespace
}  // namespace e2e
