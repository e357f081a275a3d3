// Environment variables through the C library's own copy, which platforma::VariabilaMediu reads
// (SetEnvironmentVariableW alone would leave that copy stale).
#include <stdlib.h>

#include <utility>

#include "platforma/text_windows.h"
#include "tests/suport/variabila_mediu.h"

namespace suport {
namespace {

void SeteazaVariabila(const std::string& nume, const std::optional<std::string>& valoare) {
  // An empty value removes the variable here: Windows has no variable set to nothing.
  (void)_wputenv_s(platforma::Lat(nume).c_str(), valoare ? platforma::Lat(*valoare).c_str() : L"");
}

}  // namespace

VariabilaTemporara::VariabilaTemporara(std::string nume, const std::optional<std::string>& valoare)
    : nume_(std::move(nume)) {
  if (const wchar_t* v = _wgetenv(platforma::Lat(nume_).c_str())) {
    inainte_ = platforma::Ingust(v);
  }
  SeteazaVariabila(nume_, valoare);
}

VariabilaTemporara::~VariabilaTemporara() {
  SeteazaVariabila(nume_, inainte_);
}

}  // namespace suport
