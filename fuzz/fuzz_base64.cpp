// Standard base64: any text decoded; what decodes encodes back to the same text without its
// line breaks, and any bytes encode to a text that decodes to them.
#include "fuzz/bucati.h"
#include "platforma/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  const std::string_view t = fuzz::Text(date, n);
  if (const auto d = platforma::DecodeazaBase64(t)) {
    std::string fara;
    for (const char c : t) {
      if (c != '\r' && c != '\n') fara += c;
    }
    if (platforma::CodeazaBase64(*d) != fara) fuzz::Defect();
  }
  const auto inapoi = platforma::DecodeazaBase64(platforma::CodeazaBase64(t));
  if (!inapoi || *inapoi != t) fuzz::Defect();
  return 0;
}
