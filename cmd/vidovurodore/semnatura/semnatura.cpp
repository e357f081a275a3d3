// The portable half of the publisher check: the acceptance rule, its texts and the verb.
#include "cmd/vidovurodore/semnatura/semnatura.h"

#include "platforma/text.h"
#include "vidovurodore/setari.h"

namespace vidovurodore {

using platforma::Eroare;
using platforma::Poate;

// --- Security-critical: who may publish an installer. Exact bytes, no trimming or case folding.
bool semnatarAcceptat(std::string_view o, std::string_view cn) {
  const std::string_view editor = setari::editor;
  return o == editor && cn == editor;
}

Poate<void> verificaSemnatarul(const Semnatar& s) {
  if (semnatarAcceptat(s.o, s.cn)) return {};
  return platforma::Esec("semnatarul e O=" + platforma::Citat(s.o) +
                         ", CN=" + platforma::Citat(s.cn) + ", nu " + setari::editor);
}
// --- End of the security-critical part.

Eroare faraIncredere(Eroare interior) {
  return Eroare::Inveleste("Windows nu are încredere în semnătură: ", std::move(interior));
}

Poate<void> verificaCaleaPachetului(const std::string& cale) {
  if (cale.find('\0') != std::string::npos) {
    return platforma::Esec("calea " + platforma::Citat(cale) + " conține caracterul NUL");
  }
  return {};
}

int verificaPachetCuvant(const std::vector<std::string>& argumente, std::ostream& out,
                         std::ostream& err) {
  return verificaPachetCuvant(argumente, out, err, verificaSemnaturaOS);
}

int verificaPachetCuvant(const std::vector<std::string>& argumente, std::ostream& out,
                         std::ostream& err, const VerificareSemnatura& verifica) {
  if (argumente.size() != 1) {
    err << "utilizare: vidovurodore verifica-pachet <cale>\n";
    return 2;
  }
  if (auto r = verifica(argumente[0]); !r) {
    err << "REFUZAT: " << r.error().text() << "\n";
    return 1;
  }
  out << "ACCEPTAT: semnătura sistemului e a " << setari::editor << "\n";
  return 0;
}

}  // namespace vidovurodore
