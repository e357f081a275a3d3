// The cycle measurements' shared helpers.
#include "bench/cicluri_bench_posix.h"

#include <openssl/evp.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "actualizare/ciclu.h"
#include "bench/masuri_posix.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "platforma/timp.h"

namespace bench {

double SecundeCpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

ScenaCicluri::ScenaCicluri(suport::DirectorTemporar& lucru, std::int64_t marime,
                           const suport::Semnatar& editor) {
  namespace fs = std::filesystem;
  const std::string pf = lucru.sub("pf");
  setenv("ProgramFiles", pf.c_str(), 1);
  program = pf + "/Tolvane Zaruvid";
  dir = program + "/vidovurodore";
  server = lucru.sub("server");
  pachete = lucru.sub("pachete");
  fs::create_directories(dir);
  fs::create_directories(pachete);
  e2e::ManifestDeTest manifest;
  for (const std::string v : {"2.0.14", "2.0.15"}) {
    manifest.versiuni.push_back({v, Instalator(pachete, v, marime, editor)});
  }
  if (auto r = e2e::PublicaManifest(server, manifest); !r) {
    throw std::runtime_error(r.error().text());
  }
  fs::copy_file(server + "/manifest.json", dir + "/manifest.json");
  fs::copy_file(server + "/manifest.json.sig", dir + "/manifest.json.sig");
  auto n = e2e::Nginx::Porneste(server, lucru.sub("nginx"), e2e::PortLiber());
  if (!n) throw std::runtime_error(n.error().text());
  nginx.emplace(std::move(*n));
  baza = nginx->baza();
  portAgent = e2e::PortLiber();
  dep.adresaAgentului = "http://127.0.0.1:" + std::to_string(portAgent);
  agentLa("2.0.15", "{}");
}

void ScenaCicluri::agentLa(const std::string& versiune, const std::string& activitate) {
  if (agent) agent->proces().omoara();
  agent.reset();
  if (auto r = e2e::AgentFals::Instaleaza(program, versiune, activitate); !r) {
    throw std::runtime_error(r.error().text());
  }
  auto a = e2e::AgentFals::Porneste(program, portAgent);
  if (!a) throw std::runtime_error(a.error().text());
  agent.emplace(std::move(*a));
}

std::string Instalator(const std::string& folder, const std::string& versiune, std::int64_t octeti,
                       const suport::Semnatar& editor) {
  const std::string nesemnat = folder + "/nesemnat-" + versiune + ".exe";
  {
    std::ofstream f(nesemnat, std::ios::binary);
    f << suport::ImaginePeMinima(versiune);
  }
  AdaugaAleator(nesemnat, octeti, std::hash<std::string>{}(versiune));
  const std::string semnat = folder + "/setup-" + versiune + ".exe";
  suport::SemneazaPe(editor, nesemnat, semnat);
  std::filesystem::remove(nesemnat);
  return semnat;
}

double CpuSha256(const std::vector<std::string>& fisiere) {
  const double t0 = SecundeCpu();
  std::vector<char> bloc(4 << 20);
  for (const auto& cale : fisiere) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::ifstream f(cale, std::ios::binary);
    while (f.read(bloc.data(), static_cast<std::streamsize>(bloc.size())) || f.gcount() > 0) {
      EVP_DigestUpdate(ctx.get(), bloc.data(), static_cast<std::size_t>(f.gcount()));
    }
    unsigned char a[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx.get(), a, &n);
  }
  return SecundeCpu() - t0;
}

actualizare::Stare StareaDin(const std::string& dir) {
  auto s = actualizare::CitesteStarea(dir + "/stare.json");
  if (!s) throw std::runtime_error(s.error().text());
  return *s;
}

void ScrieStareaCuManifest(const std::string& dir, const std::string& instalata) {
  actualizare::Stare s;
  s.Instalata = instalata;
  s.SeqMaxim = 1;
  s.ManifestLa = platforma::Timp::Acum();
  if (auto r = actualizare::ScrieStarea(dir + "/stare.json", s); !r) {
    throw std::runtime_error(r.error().text());
  }
}

void CicluCu(const std::string& dir, const std::string& baza, const vidovurodore::Dependinte& dep,
             actualizare::MemorieVerificari* memorie) {
  vidovurodore::farCadere([&] {
    vidovurodore::mediuReal m(dir, baza);
    m.dep = dep;
    const actualizare::Config cfg{dir,
                                  {},
                                  [paza = m.paza, adresa = dep.adresaAgentului] {
                                    return vidovurodore::versiuneaInstalata(adresa, *paza);
                                  },
                                  memorie};
    actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
  });
}

double CpuPeCiclu(const std::string& dir, const std::string& baza,
                  const vidovurodore::Dependinte& dep, int incalzire, int n,
                  actualizare::MemorieVerificari* memorie) {
  for (int i = 0; i < incalzire; ++i) CicluCu(dir, baza, dep, memorie);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const double t0 = SecundeCpu();
    CicluCu(dir, baza, dep, memorie);
    v.push_back(SecundeCpu() - t0);
  }
  return Mediana(v);
}

}  // namespace bench
