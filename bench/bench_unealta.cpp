// The measured side of the benchmarks, one fresh process per measurement, in both builds:
//   bench_unealta descarca <baza> <versiune> <dest> <octeti>
//     one package download by the program's own client, as a cycle makes it; prints the
//     seconds of the download alone and the process's figures
//   bench_unealta serviciu <dir> <adresa-agent> <perioada-ms> <cicluri>
//     the service's loop of real cycles for the data folder <dir>, at a shorter period, then
//     the process's figures after the last cycle
//   bench_unealta asteptare <dir> <adresa-agent> <cicluri> <cheie-manifest> <autoritate>
//     <cicluri> cycles one after another with one memory of checked packages, as the service's
//     loop runs them, the agent at <adresa-agent> taken for the agent, the stored manifest
//     verified with the given public key and the packages' signer trusted up to the authority of
//     the PEM file <autoritate>; prints the publisher checks of the first cycle and of the others
//   bench_unealta semnatura <pachet> <autoritati>
//     one publisher check (on Linux against the authorities of a PEM file), with the process's
//     figures before and after it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "actualizare/ciclu.h"
#include "actualizare/manifest.h"
#include "actualizare/memorie_verificari.h"
#include "bench/memorie.h"
#include "bench/unealta_semnatura.h"
#include "cmd/vidovurodore/mediu/dependinte.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/serviciu/bucla.h"
#include "platforma/base64.h"
#include "platforma/timp.h"

namespace {

using Ceas = std::chrono::steady_clock;

int Descarca(const std::vector<std::string>& a) {
  vidovurodore::mediuReal m(".", a[0]);
  const actualizare::Pachet p{"rudad-evorizo/" + a[1] + "/setup.exe", "", std::stoll(a[3])};
  // A cycle asks for the manifest before any package, so the HTTP library's start-up (libcurl's
  // global init reads OpenSSL's configuration, 10-20 ms) is behind it, as curl's own measure
  // leaves its start-up out; whatever the answer, only the package's seconds are counted.
  (void)m.DescarcaManifest();
  const auto t0 = Ceas::now();
  auto r = m.Descarca(p, a[2]);
  const double secunde = std::chrono::duration<double>(Ceas::now() - t0).count();
  if (!r) {
    std::cerr << r.error().text() << "\n";
    return 1;
  }
  std::cout << "secunde=" << secunde << " " << bench::RaportProces() << std::endl;
  return 0;
}

int Serviciu(const std::vector<std::string>& a) {
  // What the entry point hands the roles, with the fake agent's address.
  vidovurodore::Dependinte dep;
  dep.semnatura = vidovurodore::verificaSemnaturaOS;
  dep.pornesteDetasat = vidovurodore::pornesteDetasatOS;
  dep.chei = actualizare::CheiPublice;
  dep.adresaAgentului = a[1];
  const std::string dir = a[0];
  const auto inchide = vidovurodore::pornesteJurnalul(dir);
  const int cicluri = std::stoi(a[3]);
  int facute = 0;
  vidovurodore::SemnalOprire stop;
  vidovurodore::buclaCu(
      [&] {
        vidovurodore::ciclu(dir, dep);
        if (++facute >= cicluri) stop.ridica();
      },
      stop, std::chrono::milliseconds(std::stoi(a[2])));
  inchide();
  std::cout << "cicluri=" << facute << " " << bench::RaportProces() << std::endl;
  return 0;
}

int Asteptare(const std::vector<std::string>& a) {
  int verificari = 0;
  vidovurodore::Dependinte dep;
  dep.semnatura = [&](const std::string& cale) {
    ++verificari;  // each is one WinVerifyTrustEx verification on Windows
    return vidovurodore::verificaSemnaturaOS(cale);
  };
  bench::IncredeInAutoritate(a[4]);
  dep.pornesteDetasat = vidovurodore::pornesteDetasatOS;
  dep.adresaAgentului = a[1];
  const std::string dir = a[0];
  const int cicluri = std::stoi(a[2]);
  const auto cheie = platforma::DecodeazaBase64(a[3]);
  if (!cheie || cheie->size() != 32) {
    std::cerr << "cheia manifestului nu e o cheie Ed25519 în base64\n";
    return 2;
  }
  actualizare::CheiePublica k{};
  std::copy(cheie->begin(), cheie->end(), k.begin());
  actualizare::MemorieVerificari memorie([](const std::string&) { return true; });
  int primul = 0;
  for (int i = 0; i < cicluri; ++i) {
    vidovurodore::farCadere([&] {
      // No update server is asked: the stored manifest copy serves.
      vidovurodore::mediuReal m(dir, "http://127.0.0.1:1/descarca/rudad-evorizo");
      m.dep = dep;
      // The agent is a Linux process here, which Wine cannot name as the port's holder.
      m.paza = std::make_shared<vidovurodore::PazaPortului>("[actualizare]", [](std::uint16_t) {
        return vidovurodore::Ascultator{
            .cine = vidovurodore::Ascultator::Cine::Agentul, .exe = "", .eroare = ""};
      });
      const actualizare::Config cfg{dir, {k}, [] { return std::string("2.0.14"); }, &memorie};
      actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
    });
    if (i == 0) {
      primul = verificari;
      verificari = 0;
    }
  }
  std::cout << "cicluri=" << cicluri << " primul=" << primul << " apoi=" << verificari << " "
            << bench::RaportProces() << std::endl;
  return 0;
}

int Semnatura(const std::vector<std::string>& a) {
  // The figures before the check (rss_kib: what the process holds once it has started) go out
  // first, so that the check's own peak can be told from the process's.
  std::cout << "inainte: " << bench::RaportProces() << std::endl;
  if (auto r = bench::VerificaEditorul(a[0], a[1]); !r) {
    std::cerr << r.error().text() << "\n";
    return 1;
  }
  std::cout << "dupa: " << bench::RaportProces() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "descarca") return Descarca({a.begin() + 1, a.end()});
  if (a.size() == 5 && a[0] == "serviciu") return Serviciu({a.begin() + 1, a.end()});
  if (a.size() == 6 && a[0] == "asteptare") return Asteptare({a.begin() + 1, a.end()});
  if (a.size() == 3 && a[0] == "semnatura") return Semnatura({a.begin() + 1, a.end()});
  std::cerr
      << "folosire: bench_unealta descarca <baza> <versiune> <dest> <octeti>\n"
         "          bench_unealta serviciu <dir> <adresa-agent> <perioada-ms> <cicluri>\n"
         "          bench_unealta asteptare <dir> <adresa-agent> <cicluri> <cheie> <autoritate>\n"
         "          bench_unealta semnatura <pachet> <autoritati>\n";
  return 2;
}
