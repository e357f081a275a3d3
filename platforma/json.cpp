// JSON helpers.
#include "platforma/json.h"

#include <limits>

#include "platforma/utf8.h"

namespace platforma {

namespace {

std::string FaraPrefix(std::string mesaj) {
  // nlohmann prefixes "[json.exception.parse_error.101] "; the rest says what and where.
  if (!mesaj.empty() && mesaj.front() == '[') {
    const auto p = mesaj.find("] ");
    if (p != std::string::npos) mesaj.erase(0, p + 2);
  }
  return mesaj;
}

std::string Valoare(const Json& v) {
  if (v.is_string()) return "un text";
  if (v.is_object()) return "un obiect";
  if (v.is_array()) return "o listă";
  return v.dump();
}

void ScrieValoare(std::string& s, const JsonOrdonat& v, int nivel) {
  const auto linieNoua = [&](int n) {
    s += '\n';
    s.append(static_cast<std::size_t>(n) * 2, ' ');
  };
  switch (v.type()) {
    case JsonOrdonat::value_t::object: {
      if (v.empty()) {
        s += "{}";
        return;
      }
      s += '{';
      bool primul = true;
      for (const auto& [cheie, val] : v.items()) {
        if (!primul) s += ',';
        primul = false;
        linieNoua(nivel + 1);
        s += CitatJson(cheie);
        s += ": ";
        ScrieValoare(s, val, nivel + 1);
      }
      linieNoua(nivel);
      s += '}';
      return;
    }
    case JsonOrdonat::value_t::array: {
      if (v.empty()) {
        s += "[]";
        return;
      }
      s += '[';
      bool primul = true;
      for (const auto& val : v) {
        if (!primul) s += ',';
        primul = false;
        linieNoua(nivel + 1);
        ScrieValoare(s, val, nivel + 1);
      }
      linieNoua(nivel);
      s += ']';
      return;
    }
    case JsonOrdonat::value_t::string:
      s += CitatJson(v.get_ref<const std::string&>());
      return;
    default:
      s += v.dump();
  }
}

}  // namespace

Poate<Json> ParseazaJson(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Esec(FaraPrefix(e.what()));
  }
}

const Json* Camp(const Json& obiect, std::string_view cheie) {
  if (!obiect.is_object()) return nullptr;
  const auto it = obiect.find(cheie);
  return it == obiect.end() ? nullptr : &*it;
}

void CititorJson::esec(std::string_view unde, std::string_view astept, const Json& v) {
  if (eroare_) return;
  eroare_ = Eroare("\"" + context_ + std::string(unde) + "\": aștept " + std::string(astept) +
                   ", nu " + Valoare(v));
}

void CititorJson::text(const Json* v, std::string_view unde, std::string& out) {
  if (sari(v)) return;
  if (!v->is_string()) return esec(unde, "un text", *v);
  out = v->get_ref<const std::string&>();
}

void CititorJson::intreg(const Json* v, std::string_view unde, std::int64_t& out) {
  if (sari(v)) return;
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    out = v->get<std::int64_t>();
  } else if (v->is_number_unsigned() &&
             v->get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(v->get<std::uint64_t>());
  } else {
    esec(unde, "un întreg pe 64 de biți", *v);
  }
}

void CititorJson::natural(const Json* v, std::string_view unde, std::uint64_t& out) {
  if (sari(v)) return;
  if (v->is_number_unsigned()) {
    out = v->get<std::uint64_t>();
  } else if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(v->get<std::int64_t>());
  } else {
    esec(unde, "un întreg fără semn pe 64 de biți", *v);
  }
}

void CititorJson::boolean(const Json* v, std::string_view unde, bool& out) {
  if (sari(v)) return;
  if (!v->is_boolean()) return esec(unde, "true sau false", *v);
  out = v->get<bool>();
}

const Json* CititorJson::obiect(const Json* v, std::string_view unde) {
  if (sari(v)) return nullptr;
  if (!v->is_object()) {
    esec(unde, "un obiect", *v);
    return nullptr;
  }
  return v;
}

const Json* CititorJson::lista(const Json* v, std::string_view unde) {
  if (sari(v)) return nullptr;
  if (!v->is_array()) {
    esec(unde, "o listă", *v);
    return nullptr;
  }
  return v;
}

std::string CitatJson(std::string_view t) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(t.size() + 2);
  s += '"';
  const auto u = [&](unsigned v) {
    s += "\\u";
    for (int i = 3; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
  };
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          s += "\\\"";
          break;
        case '\\':
          s += "\\\\";
          break;
        case '\n':
          s += "\\n";
          break;
        case '\r':
          s += "\\r";
          break;
        case '\t':
          s += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          u(c);
          break;
        default:
          if (c < 0x20) {
            u(c);
          } else {
            s += char(c);
          }
      }
      ++i;
      continue;
    }
    // Multi-byte sequence: copy when valid, otherwise one replacement character per bad byte.
    const auto car = PrimulCaracter(t.substr(i));
    if (!car) {
      s += "\\ufffd";
      ++i;
      continue;
    }
    const std::uint32_t r = car->cod;
    const std::size_t n = car->lungime;
    if (r == 0x2028 || r == 0x2029) {
      u(r);
    } else {
      s.append(t.substr(i, n));
    }
    i += n;
  }
  s += '"';
  return s;
}

std::string ScrieJsonIndentat(const JsonOrdonat& v) {
  std::string s;
  ScrieValoare(s, v, 0);
  return s;
}

}  // namespace platforma
