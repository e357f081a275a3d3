// The measured side of the benchmarks, one fresh process per measurement, in both builds:
//   bench_unealta descarca <baza> <versiune> <dest> <octeti>
//     one package download by the program's own client, as a cycle makes it; prints the
//     seconds of the download alone and the process's figures
//   bench_unealta serviciu <dir> <adresa-agent> <perioada-ms> <cicluri>
//     the service's loop of real cycles for the data folder <dir>, at a shorter period, then
//     the process's figures after the last cycle
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "actualizare/manifest.h"
#include "bench/memorie.h"
#include "cmd/vidovurodore/ciclu/globale.h"
#include "cmd/vidovurodore/ciclu/mediu_real.h"
#include "cmd/vidovurodore/ciclu/rulare.h"
#include "cmd/vidovurodore/os/jurnal_fisier.h"
#include "cmd/vidovurodore/os/procese.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/serviciu/bucla.h"

namespace {

using Ceas = std::chrono::steady_clock;

int Descarca(const std::vector<std::string>& a) {
  vidovurodore::mediuReal m(".", a[0]);
  const actualizare::Pachet p{"rudad-evorizo/" + a[1] + "/setup.exe", "", std::stoll(a[3])};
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
  // What the entry point sets before any role runs.
  vidovurodore::semnaturaOS = vidovurodore::verificaSemnaturaOS;
  vidovurodore::pornesteDetasat = vidovurodore::pornesteDetasatOS;
  vidovurodore::cheiManifest = actualizare::CheiPublice;
  vidovurodore::adresaBarei = a[1];
  const std::string dir = a[0];
  const auto inchide = vidovurodore::pornesteJurnalul(dir);
  const int cicluri = std::stoi(a[3]);
  int facute = 0;
  vidovurodore::SemnalOprire stop;
  vidovurodore::buclaCu(
      [&] {
        vidovurodore::ciclu(dir);
        if (++facute >= cicluri) stop.ridica();
      },
      stop, std::chrono::milliseconds(std::stoi(a[2])));
  inchide();
  std::cout << "cicluri=" << facute << " " << bench::RaportProces() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "descarca") return Descarca({a.begin() + 1, a.end()});
  if (a.size() == 5 && a[0] == "serviciu") return Serviciu({a.begin() + 1, a.end()});
  std::cerr << "folosire: bench_unealta descarca <baza> <versiune> <dest> <octeti>\n"
               "          bench_unealta serviciu <dir> <adresa-agent> <perioada-ms> <cicluri>\n";
  return 2;
}
