// Citat's quoting and the JSON writer's quoting of any bytes: the result is valid UTF-8 in double
// quotes with no raw control character (for Citat none of C0, DEL or C1), so a log line or a file
// stays one clean line.
#include "fuzz/bucati.h"
#include "platforma/json.h"
#include "platforma/text.h"
#include "platforma/utf8.h"

namespace {

void Curat(std::string_view q, bool oriceControl) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') fuzz::Defect();
  while (!q.empty()) {
    const auto c = platforma::PrimulCaracter(q);
    if (!c || c->cod < 0x20) fuzz::Defect();
    if (oriceControl && c->cod >= 0x7F && c->cod < 0xA0) fuzz::Defect();
    q.remove_prefix(c->lungime);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* date, std::size_t n) {
  const std::string_view t = fuzz::Text(date, n);
  Curat(platforma::Citat(t), true);
  const std::string j = platforma::CitatJson(t);
  Curat(j, false);
  // What the JSON writer quotes, the JSON reader reads back as one string.
  const auto citit = platforma::ParseazaJson(j);
  if (!citit || !citit->is_string()) fuzz::Defect();
  return 0;
}
