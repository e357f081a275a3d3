// The part of SDDL that the descriptors of the folder checks' table use, read as Windows reads
// it (winnt.h's values; the two-letter rights and accounts of sddl.h), so that the same table
// judges the same entries in the Linux build.
#include <cstdint>
#include <map>
#include <string_view>

#include "cmd/vidovurodore/os/sddl_test.h"

namespace vidovurodore {
namespace {

using platforma::Esec;
using platforma::Poate;

const std::map<std::string_view, std::string_view> kConturi = {
    {"SY", "S-1-5-18"}, {"BA", "S-1-5-32-544"}, {"BU", "S-1-5-32-545"}, {"BG", "S-1-5-32-546"},
    {"AU", "S-1-5-11"}, {"WD", "S-1-1-0"},      {"CO", "S-1-3-0"},      {"OW", "S-1-3-4"},
    {"IU", "S-1-5-4"},  {"AC", "S-1-15-2-1"},
};
const std::map<std::string_view, std::uint32_t> kDrepturi = {
    {"FA", 0x1f01ff},   {"FR", 0x120089},   {"FW", 0x120116},   {"FX", 0x1200a9},
    {"GA", 0x10000000}, {"GX", 0x20000000}, {"GW", 0x40000000}, {"GR", 0x80000000},
    {"SD", 0x10000},    {"RC", 0x20000},    {"WD", 0x40000},    {"WO", 0x80000},
    {"CC", 0x1},        {"DC", 0x2},        {"LC", 0x4},        {"SW", 0x8},
    {"RP", 0x10},       {"WP", 0x20},       {"DT", 0x40},       {"LO", 0x80},
    {"CR", 0x100},
};
const std::map<std::string_view, std::uint8_t> kTipuri = {
    {"A", 0}, {"D", 1}, {"OA", 5}, {"OD", 6}, {"XA", 9}, {"XD", 10}, {"ZA", 11},
};
const std::map<std::string_view, std::uint8_t> kSteaguri = {
    {"OI", 0x1}, {"CI", 0x2}, {"NP", 0x4}, {"IO", 0x8}, {"ID", 0x10}, {"SA", 0x40}, {"FA", 0x80},
};

Poate<std::string> Cont(std::string_view t) {
  if (t.starts_with("S-")) return std::string(t);
  const auto c = kConturi.find(t);
  if (c == kConturi.end()) return Esec("cont necunoscut: " + std::string(t));
  return std::string(c->second);
}

// The fields of one "(type;flags;rights;object;inherited object;account)".
Poate<IntrareAcces> Intrarea(std::string_view t) {
  std::string_view campuri[6];
  for (int i = 0; i < 6; ++i) {
    const auto p = i < 5 ? t.find(';') : t.size();
    if (p == std::string_view::npos) return Esec("intrare scurtă");
    campuri[i] = t.substr(0, p);
    t.remove_prefix(i < 5 ? p + 1 : p);
  }
  IntrareAcces e;
  const auto tip = kTipuri.find(campuri[0]);
  if (tip == kTipuri.end()) return Esec("tip necunoscut: " + std::string(campuri[0]));
  e.tip = tip->second;
  for (std::string_view s = campuri[1]; !s.empty(); s.remove_prefix(2)) {
    const auto f = kSteaguri.find(s.substr(0, 2));
    if (f == kSteaguri.end()) return Esec("steag necunoscut: " + std::string(s));
    e.steaguri |= f->second;
  }
  std::string_view d = campuri[2];
  if (d.starts_with("0x")) {
    e.masca = static_cast<std::uint32_t>(std::stoul(std::string(d), nullptr, 16));
  } else {
    for (; !d.empty(); d.remove_prefix(2)) {
      const auto r = kDrepturi.find(d.substr(0, 2));
      if (r == kDrepturi.end()) return Esec("drept necunoscut: " + std::string(d));
      e.masca |= r->second;
    }
  }
  auto cine = Cont(campuri[5]);
  if (!cine) return Esec(cine.error());
  e.cine = *cine;
  return e;
}

}  // namespace

Poate<DescriptorAcces> DinSddl(const std::string& sddl) {
  DescriptorAcces d;
  std::string_view t = sddl;
  while (!t.empty()) {
    if (t.size() < 2 || t[1] != ':') return Esec("SDDL de neînțeles: " + std::string(t));
    const char parte = t[0];
    t.remove_prefix(2);
    // The part runs to the next "X:" outside parentheses (no SID or entry holds a colon).
    std::size_t sfarsit = t.size();
    for (std::size_t i = 0, adanc = 0; i < t.size(); ++i) {
      if (t[i] == '(') ++adanc;
      if (t[i] == ')') --adanc;
      if (adanc == 0 && t[i] == ':' && i > 0) {
        sfarsit = i - 1;
        break;
      }
    }
    const std::string_view valoare = t.substr(0, sfarsit);
    t.remove_prefix(sfarsit);
    if (parte == 'O') {
      auto o = Cont(valoare);
      if (!o) return Esec(o.error());
      d.proprietar = *o;
    } else if (parte == 'D') {
      if (valoare.starts_with("NO_ACCESS_CONTROL")) continue;
      d.areLista = true;
      for (std::size_t p = valoare.find('('); p != std::string_view::npos;
           p = valoare.find('(', p + 1)) {
        const auto q = valoare.find(')', p);
        auto e = Intrarea(valoare.substr(p + 1, q - p - 1));
        if (!e) return Esec(e.error());
        d.intrari.push_back(*e);
      }
    }
  }
  return d;
}

}  // namespace vidovurodore
