// The signature block of a signed script: found at the end of its text and decoded.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cmd/vidovurodore/semnatura/fisier_semnat_posix.h"
#include "platforma/base64.h"

namespace vidovurodore::authenticode {

using platforma::Eroare;
using platforma::Esec;

namespace {

// The first place where `cautat` occurs in the file; the file's size when it does not.
[[nodiscard]] Poate<std::uint64_t> Cauta(const FisierPachet& f, std::string_view cautat) {
  std::string fereastra;  // the end of the previous block, where a match may begin, and a block
  std::uint64_t inceputFereastra = 0;
  for (std::uint64_t poz = 0; poz < f.marime();) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBloc, f.marime() - poz));
    auto b = f.citeste(poz, n);
    if (!b) return Esec(b.error());
    poz += n;
    fereastra += *b;
    if (const auto p = fereastra.find(cautat); p != std::string::npos) return inceputFereastra + p;
    const std::size_t pastrat = std::min(fereastra.size(), cautat.size() - 1);
    inceputFereastra += fereastra.size() - pastrat;
    fereastra.erase(0, fereastra.size() - pastrat);
  }
  return f.marime();
}

}  // namespace

// --- Security-critical: a script's signature block. Only the exact form osslsigncode writes is
// taken, ending the file, so no command can hide in or after it.
[[nodiscard]] Poate<FisierSemnat> DesparteScript(const FisierPachet& f) {
  constexpr std::string_view kInceput = "\r\n# SIG # Begin signature block\r\n";
  constexpr std::string_view kSfarsit = "# SIG # End signature block\r\n";
  auto poz = Cauta(f, kInceput);
  if (!poz) return Esec(poz.error());
  if (*poz == f.marime()) return Esec(Nesemnat());
  const auto stricat = [] { return Esec("blocul semnăturii scriptului e deteriorat"); };

  auto text = f.citeste(*poz + kInceput.size(), f.marime() - *poz - kInceput.size());
  if (!text) return Esec(text.error());
  std::string_view bloc = *text;
  if (!bloc.ends_with(kSfarsit)) return stricat();
  bloc.remove_suffix(kSfarsit.size());
  std::string base64;
  while (!bloc.empty()) {
    const std::size_t capat = bloc.find("\r\n");
    if (capat == std::string_view::npos) return stricat();
    std::string_view linie = bloc.substr(0, capat);
    bloc.remove_prefix(capat + 2);
    if (!linie.starts_with("# ") || linie.size() == 2) return stricat();
    linie.remove_prefix(2);
    for (const char c : linie) {
      const bool litera =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!litera && c != '+' && c != '/' && c != '=') return stricat();
    }
    base64 += linie;
  }
  auto der = platforma::DecodeazaBase64(base64);
  if (!der) return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", der.error()));

  FisierSemnat s;
  s.script = true;
  s.acoperit = {{0, *poz}};
  s.der = std::move(*der);
  s.oidDate = kOidInfoSip;
  return s;
}
// --- End of the security-critical part.

}  // namespace vidovurodore::authenticode
