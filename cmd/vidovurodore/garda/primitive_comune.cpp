// The guard's primitives that are the same on every platform, and their small text rules.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "actualizare/inregistrari.h"
#include "cmd/vidovurodore/garda/primitive_os.h"
#include "cmd/vidovurodore/garda/reverificare.h"
#include "cmd/vidovurodore/os/drepturi.h"
#include "cmd/vidovurodore/os/executabil.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/jurnal.h"
#include "platforma/text.h"
#include "platforma/utf8.h"

namespace vidovurodore {
namespace {

namespace fs = std::filesystem;
using platforma::Esec;

constexpr std::size_t kMaxVersiune = 40;

// Simple case folding as far as the agent's ASCII name needs it: besides the ASCII pairs, the
// Kelvin sign folds to k and the long s to s.
bool aceeasiLitera(char32_t c, char tinta) {
  if (c == static_cast<char32_t>(tinta)) return true;
  if (c >= 'A' && c <= 'Z' && c + ('a' - 'A') == static_cast<char32_t>(tinta)) return true;
  return (tinta == 'k' && c == 0x212A) || (tinta == 's' && c == 0x017F);
}

}  // namespace

OptiuniPrimitive optiuniPrimitive(const std::string& dir, const std::string& caleVeche) {
  return {.dir = dir,
          .caleVeche = caleVeche,
          .folderProgram = folderulProgramului(),
          .executabil = "",
          .limitaInstalator = kLimitaInstalator,
          .limitaVersiune = kLimitaVersiune};
}

std::unique_ptr<actualizare::primitive> primitiveOS(const std::string& dir,
                                                    const std::string& caleVeche,
                                                    const Dependinte& dep) {
  OptiuniPrimitive o = optiuniPrimitive(dir, caleVeche);
  o.dependinte = dep;
  return primitiveOS(std::move(o));
}

Poate<void> primitiveComune::CereIesirea(const std::vector<actualizare::procesAgent>& procese) {
  std::vector<std::string> sesiuni;
  for (const auto& p : procese) sesiuni.push_back(p.Unde);
  return actualizare::SemnaleazaOprirea(sesiuni, [this](const std::string& nume) -> Poate<void> {
    Poate<void> r = semnaleazaEvenimentul(nume);
    if (!r) {
      platforma::Jurnal("[garda] semnalul de oprire " + nume + " nu a plecat: " + r.error().text());
    }
    return r;
  });
}

Poate<void> primitiveComune::DeschideFereastra(const std::string& unde, const std::string& tinta) {
  if (!copieFerestre_) {
    auto copie = copiaFerestrelor();
    if (!copie) return Esec(copie.error());
    copieFerestre_ = std::move(*copie);
  }
  return pornesteCaOmul(unde, *copieFerestre_, {"fereastra", tinta},
                        platforma::DirectorulLui(*copieFerestre_));
}

Poate<std::string> primitiveComune::copiaFerestrelor() {
  const Poate<std::string> exe =
      o_.executabil.empty() ? caleaExecutabilului() : Poate<std::string>(o_.executabil);
  if (!exe) return Esec(exe.error());
  // A copy of its own, so that the guard's copy can be replaced while windows still run; one
  // per guard run, in a folder of its own, because Windows lets nobody replace a program's file
  // while it runs: neither the next session's window of this run nor a later run may need to.
  const std::string ferestre = platforma::Alatura(platforma::DirectorulLui(*exe), "fereastra");
  if (auto r = platforma::CreeazaDirector(ferestre, platforma::kMod755); !r) return Esec(r.error());
  // What earlier runs left goes, except where a window still runs and the windows' copy of the
  // state. Never through a link: a junction or link planted here is removed itself, and what
  // it points to, which the system account could otherwise empty, is left untouched.
  const std::string vedere = "stare.json";
  for (const auto& nume : StraineIn(ferestre, {vedere, platforma::CaleTemporara(vedere)})) {
    (void)StergeFaraLegaturi(platforma::Alatura(ferestre, nume));
  }
  std::error_code ec;
  for (int n = 1; n <= 1000; ++n) {
    const std::string folder = platforma::Alatura(ferestre, std::to_string(n));
    if (!fs::create_directory(platforma::CaleDin(folder), ec)) {
      if (ec) return Esec(platforma::EroareFisier("mkdir", folder, ec));
      continue;  // taken by a window that still runs
    }
    fs::permissions(platforma::CaleDin(folder), platforma::kMod755, fs::perm_options::replace, ec);
    const std::string copie = platforma::Alatura(folder, platforma::NumeFisier(*exe));
    if (auto r = platforma::CopiazaAtomic(*exe, copie, platforma::kMod755); !r) {
      return Esec(r.error());
    }
    return copie;
  }
  return Esec("nu e loc pentru o copie nouă în " + ferestre);
}

Poate<void> primitiveComune::Intoarce() {
  if (o_.caleVeche.empty()) return Esec("instalatorul versiunii vechi nu e disponibil");
  // Checked by PastreazaVechiul before the new installation.
  const Poate<std::int64_t> cod = ruleazaNSIS(o_.caleVeche, o_.limitaInstalator);
  if (!cod) return Esec(cod.error());
  if (*cod != 0) return Esec("instalatorul vechi a ieșit cu codul " + std::to_string(*cod));
  return {};
}

Poate<void> primitiveComune::PastreazaVechiul() {
  if (!o_.caleVeche.empty()) return reverificaVechiul(o_.dir, o_.caleVeche, o_.dependinte);
  platforma::Jurnal(
      "[garda] instalatorul versiunii instalate nu e disponibil: fără întoarcere prin instalator");
  return {};
}

Poate<void> primitiveComune::PornesteIn(const std::string& unde) {
  return pornesteCaOmul(unde, platforma::Alatura(o_.folderProgram, kNumeAgent), {},
                        o_.folderProgram);
}

Poate<std::int64_t> primitiveComune::RuleazaInstalatorul(const std::string& cale,
                                                         const actualizare::Rulare&) {
  return ruleazaNSIS(cale, o_.limitaInstalator);
}

std::string primitiveComune::VersiuneaBinarului() {
  const std::string agent = platforma::Alatura(o_.folderProgram, kNumeAgent);
  // The agent's file runs here as the system account: not when someone else may have put it
  // there. No version then, as when it does not answer.
  if (auto r = VerificaFisierul(agent); !r) {
    platforma::Jurnal("[garda] nu rulez " + agent + ": " + r.error().text());
    return "";
  }
  return versiuneaBinaruluiOS(agent, o_.limitaVersiune);
}

std::string primaLinie(std::string_view b) {
  std::string_view t = platforma::Curata(b);
  t = t.substr(0, t.find_first_of("\r\n"));
  t = t.substr(0, kMaxVersiune);
  return std::string(platforma::Curata(t));
}

bool eNumeleAgentului(std::string_view nume) {
  for (const char tinta : std::string_view(kNumeAgent)) {
    // Strict decoding: an overlong form would let a disguised ASCII letter pass for itself.
    const auto c = platforma::PrimulCaracter(nume);
    if (!c || !aceeasiLitera(c->cod, tinta)) return false;
    nume.remove_prefix(c->lungime);
  }
  return nume.empty();
}

Poate<std::uint32_t> numarulSesiunii(const std::string& unde) {
  const std::string inceput = "numărul sesiunii " + platforma::Citat(unde) + " nu se poate citi: ";
  if (unde.empty()) return Esec(inceput + "sintaxă nevalidă");
  std::uint64_t n = 0;
  for (const char c : unde) {
    if (c < '0' || c > '9') return Esec(inceput + "sintaxă nevalidă");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > std::numeric_limits<std::uint32_t>::max()) {
      return Esec(inceput + "depășește 32 de biți");
    }
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace vidovurodore
