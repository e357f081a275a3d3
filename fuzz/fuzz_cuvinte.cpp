// The command-line words, split at NUL as the system passes them. Only the reading of the words
// runs: no role is started, so nothing here can run a service, a guard or a window.
#include "cmd/vidovurodore/intrare.h"
#include "fuzz/bucati.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  using namespace vidovurodore;
  std::vector<std::string> cuvinte;
  std::string_view rest = fuzz::Text(date, n);
  while (!rest.empty()) {
    const auto [cuvant, dupa] = fuzz::DouaBucati(rest, '\0');
    cuvinte.emplace_back(cuvant);
    rest = dupa;
  }
  const Alegere a = AlegeRolul(cuvinte);
  const std::size_t numar = cuvinte.empty() ? 0 : cuvinte.size() - 1;
  if (a.argumente.size() != numar) fuzz::Defect();
  if (a.rol == Rol::Garda && a.numarBun != (numar == 3)) fuzz::Defect();
  if (a.rol != Rol::Serviciu && cuvinte.empty()) fuzz::Defect();
  return 0;
}
