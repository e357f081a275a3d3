// Package downloads over loopback from nginx to disk: the program's client against curl on the
// same address and folder, and the Windows build's client under Wine.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/masuri_posix.h"
#include "platforma/fisiere.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/publicare.h"
#include "tests/suport/director_temporar.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
constexpr double kMiB = 1 << 20;

struct Figuri {
  double mibPeSecunda = 0;
  double varfMib = 0;
};

// The program's client in a fresh process: the seconds of the download alone, and the peak
// resident memory of the whole process.
Rulare Client(const std::vector<std::string>& prefix, const std::string& baza,
              const std::string& versiune, const std::string& dest, std::int64_t octeti) {
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {"descarca", baza, versiune, dest, std::to_string(octeti)});
  Rulare r = Ruleaza(argv);
  if (r.cod != 0) throw std::runtime_error("the client's download failed: " + r.iesire);
  return r;
}

void VerificaMarimea(const std::string& cale, std::int64_t octeti) {
  std::error_code ec;
  const auto n = fs::file_size(cale, ec);
  if (ec || static_cast<std::int64_t>(n) != octeti) {
    throw std::runtime_error("the download of " + cale + " has the wrong size");
  }
  fs::remove(cale);
}

}  // namespace

void Descarcare(const Optiuni& o) {
  const std::string curl = CautaProgram("curl");
  if (curl.empty()) throw std::runtime_error("curl is missing (scripts/pregateste.sh)");
  if (e2e::CaleaNginx().empty()) throw std::runtime_error("nginx is missing");
  suport::DirectorTemporar lucru;
  const std::string server = lucru.sub("server");
  const std::string descarcari = lucru.sub("descarcari");
  fs::create_directories(descarcari);

  // Two packages: the small one shows that memory does not follow the size.
  struct Pachet {
    std::string versiune;
    std::int64_t octeti;
  };
  const std::vector<Pachet> pachete =
      o.mic ? std::vector<Pachet>{{"1.0.1", 1 << 20}}
            : std::vector<Pachet>{{"1.0.16", std::int64_t{16} << 20},
                                  {"1.0.256", std::int64_t{256} << 20}};
  for (const auto& p : pachete) {
    fs::create_directories(server + "/" + p.versiune);
    AdaugaAleator(server + "/" + p.versiune + "/windows", p.octeti, 0x9e3779b97f4a7c15u);
  }
  auto nginx = e2e::Nginx::Porneste(server, lucru.sub("nginx"), e2e::PortLiber());
  if (!nginx) throw std::runtime_error(nginx.error().text());
  const std::string baza = nginx->baza();
  const std::string unealta = BENCH_UNEALTA;
  const int runde = o.mic ? 1 : 5;

  std::vector<Figuri> client(pachete.size()), referinta(pachete.size());
  for (std::size_t k = 0; k < pachete.size(); ++k) {
    const Pachet& p = pachete[k];
    const std::string dest = descarcari + "/setup.exe";
    std::vector<double> vitezeNoi, vitezeCurl, varfNoi, varfCurl;
    for (int i = 0; i < runde; ++i) {
      const Rulare noi = Client({unealta}, baza, p.versiune, dest, p.octeti);
      VerificaMarimea(dest, p.octeti);
      vitezeNoi.push_back(p.octeti / kMiB / Valoare(noi.iesire, "secunde"));
      varfNoi.push_back(Valoare(noi.iesire, "varf_kib") / 1024);

      // curl's own measure of the transfer, without its start-up, like the client's.
      const Rulare c = Ruleaza({curl, "-s", "-f", "-o", dest, "-w", "secunde=%{time_total}\n",
                                baza + "/" + p.versiune + "/windows"});
      if (c.cod != 0) throw std::runtime_error("curl failed");
      VerificaMarimea(dest, p.octeti);
      vitezeCurl.push_back(p.octeti / kMiB / Valoare(c.iesire, "secunde"));
      varfCurl.push_back(static_cast<double>(c.varfKib) / 1024);
    }
    client[k] = {Mediana(vitezeNoi), Mediana(varfNoi)};
    referinta[k] = {Mediana(vitezeCurl), Mediana(varfCurl)};
  }

  const std::size_t mare = pachete.size() - 1;
  const std::string marimeMare = F("%.0f MiB", pachete[mare].octeti / kMiB);
  Rand(F("download %s from nginx on loopback to disk, Linux client (median of %d)",
         marimeMare.c_str(), runde),
       F("%.0f MiB/s", client[mare].mibPeSecunda),
       F("curl %.0f MiB/s", referinta[mare].mibPeSecunda),
       client[mare].mibPeSecunda / referinta[mare].mibPeSecunda, "higher is better",
       "goal ratio >= 0.9");
  for (std::size_t k = 0; k < pachete.size(); ++k) {
    Rand(F("peak memory of the download process, %.0f MiB package", pachete[k].octeti / kMiB),
         F("%.1f MiB", client[k].varfMib), F("curl %.1f MiB", referinta[k].varfMib),
         client[k].varfMib / referinta[k].varfMib, "lower is better", "goal < 16 MiB");
  }

  if (o.wine.empty()) return;
  // The Windows build's client: WinHTTP under Wine, writing through Wine's Z: drive.
  std::vector<double> viteze, varf;
  const Pachet& p = pachete[mare];
  for (int i = 0; i < runde; ++i) {
    const std::string dest = descarcari + "/setup-wine.exe";
    const Rulare w = Client({o.wine, o.unealtaWindows}, baza, p.versiune, "Z:" + dest, p.octeti);
    VerificaMarimea(dest, p.octeti);
    viteze.push_back(p.octeti / kMiB / Valoare(w.iesire, "secunde"));
    varf.push_back(Valoare(w.iesire, "varf_kib") / 1024);
  }
  Rand(F("download %s, Windows build under Wine (median of %d)", marimeMare.c_str(), runde),
       F("%.0f MiB/s", Mediana(viteze)), F("Linux client %.0f MiB/s", client[mare].mibPeSecunda),
       Mediana(viteze) / client[mare].mibPeSecunda, "higher is better", "information");
  Rand(F("peak working set of the download under Wine, %s package", marimeMare.c_str()),
       F("%.1f MiB", Mediana(varf)), F("Linux client %.1f MiB", client[mare].varfMib),
       Mediana(varf) / client[mare].varfMib, "lower is better", "information");
}

}  // namespace bench
