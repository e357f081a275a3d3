// Host tools for the signing fixtures under Wine: openssl and osslsigncode are Linux programs,
// started through Wine's launch of Unix executables. Wine gives no handle for such a process,
// so the shell around the tool leaves its exit status in a file that is waited for.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "cmd/vidovurodore/os/maner_windows.h"
#include "cmd/vidovurodore/os/procese.h"
#include "platforma/text_windows.h"
#include "tests/suport/director_temporar.h"
#include "tests/suport/semnare_cod.h"

namespace suport::detaliu {

namespace {

namespace fs = std::filesystem;

fs::path Cale(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A text as one word of a POSIX shell.
std::string CuvantSh(const std::string& t) {
  std::string r = "'";
  for (const char c : t) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace

std::string MarcaProcesului() {
  return "";
}

std::string CaleGazda(const std::string& cale) {
  using Fn = char*(CDECL*)(LPCWSTR);
  static const auto unix = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix == nullptr) {
    throw std::runtime_error("semnarea de test are nevoie de Wine (openssl și osslsigncode)");
  }
  // The folder exists, the file may not yet: convert the folder and add the name.
  const fs::path p = fs::absolute(Cale(cale));
  char* dir = unix(p.parent_path().wstring().c_str());
  if (dir == nullptr) throw std::runtime_error("nicio cale Unix pentru " + cale);
  std::string r(dir);
  HeapFree(GetProcessHeap(), 0, dir);
  const auto nume = p.filename().u8string();
  return r + "/" + std::string(nume.begin(), nume.end());
}

int RuleazaPeGazda(const std::vector<std::string>& argumente, const std::string& jurnal) {
  const std::string stare = jurnal + ".rc";
  std::error_code ec;
  fs::remove(Cale(stare), ec);
  std::string comanda;
  for (const auto& a : argumente) comanda += CuvantSh(a) + " ";
  const std::string gazdaStare = CaleGazda(stare);
  comanda += ">" + CuvantSh(CaleGazda(jurnal)) + " 2>&1 </dev/null; echo $? >" +
             CuvantSh(gazdaStare + ".tmp") + " && mv " + CuvantSh(gazdaStare + ".tmp") + " " +
             CuvantSh(gazdaStare);

  std::wstring linie = L"/bin/sh -c " + platforma::Lat(vidovurodore::CitatArgument(comanda));
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, linie.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    throw std::runtime_error("/bin/sh nu pornește: " + std::to_string(GetLastError()));
  }
  const vidovurodore::Maner proces(pi.hProcess), fir(pi.hThread);
  const auto termen = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(Cale(stare), ec)) {
    if (std::chrono::steady_clock::now() > termen) {
      throw std::runtime_error(argumente[0] + " nu s-a încheiat în două minute");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int rc = std::stoi(CitesteFisierTest(stare));
  fs::remove(Cale(stare), ec);
  return rc;
}

}  // namespace suport::detaliu
