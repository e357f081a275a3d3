// Downloads of packages that go on across cycles.
#include "actualizare/descarcare.h"

#include <optional>
#include <system_error>

#include "actualizare/mediu.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"

namespace actualizare {

namespace {

// The entry a partial file was fetched for, and whether it was started again after a file put
// together from pieces had failed its check.
struct Fisa {
  std::int64_t octeti = 0;
  std::string sha256;
  bool dinNou = false;
};

std::optional<Fisa> CitesteFisa(const std::string& cale) {
  auto text = platforma::CitesteFisier(cale);
  if (!text) return std::nullopt;
  auto j = platforma::ParseazaJson(*text);
  if (!j || !j->is_object()) return std::nullopt;
  platforma::CititorJson c;
  Fisa f;
  c.intreg(platforma::Camp(*j, "octeti"), "octeti", f.octeti);
  c.text(platforma::Camp(*j, "sha256"), "sha256", f.sha256);
  c.boolean(platforma::Camp(*j, "din_nou"), "din_nou", f.dinNou);
  if (!c.ok()) return std::nullopt;
  return f;
}

[[nodiscard]] Poate<void> ScrieFisa(const std::string& cale, const Fisa& f) {
  const platforma::JsonOrdonat j = {
      {"octeti", f.octeti}, {"sha256", f.sha256}, {"din_nou", f.dinNou}};
  return platforma::ScrieFisier(cale, platforma::ScrieJsonIndentat(j) + "\n", platforma::kMod600);
}

std::optional<std::int64_t> Marimea(const std::string& cale) {
  std::error_code ec;
  const auto n = platforma::fs::file_size(platforma::CaleDin(cale), ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::string CalePartiala(const std::string& dest) {
  return dest + ".partial";
}

std::string CaleFisaPartiala(const std::string& dest) {
  return dest + ".partial.intrare";
}

void StergePartialul(const std::string& dest) {
  platforma::StergeFisier(CalePartiala(dest));
  platforma::StergeFisier(CaleFisaPartiala(dest));
}

Poate<Descarcare> descarca(Mediu& m, const Pachet& p, const std::string& dest, bool dinNou) {
  if (auto r = platforma::CreeazaDirector(platforma::DirectorulLui(dest), platforma::kMod700); !r) {
    return platforma::Esec(r.error());
  }
  const std::string partial = CalePartiala(dest);
  const std::string fisa = CaleFisaPartiala(dest);

  // --- Security-critical: bytes kept from an earlier attempt are continued only for the entry
  // they were fetched for; the checks of the whole file that follow decide what they are. ---
  std::int64_t de = 0;
  bool continua = false;
  if (!dinNou) {
    const auto f = CitesteFisa(fisa);
    const auto marime = Marimea(partial);
    if (f && f->octeti == p.Octeti && f->sha256 == p.SHA256 && marime && *marime <= p.Octeti) {
      de = *marime;
      dinNou = f->dinNou;
      continua = true;
    }
  }
  if (!continua) {
    StergePartialul(dest);
    if (auto r = ScrieFisa(fisa, Fisa{.octeti = p.Octeti, .sha256 = p.SHA256, .dinNou = dinNou});
        !r) {
      return platforma::Esec(r.error());
    }
  }
  // --- End of the security-critical stretch. ---

  // What could not be written to the disk is not kept: a full disk needs its room back more
  // than the bytes need keeping. Nor is a record of bytes that never came.
  const auto esec = [&](const Eroare& e) {
    if (e.este(platforma::Fel::Scriere) || !platforma::Exista(partial)) StergePartialul(dest);
    return platforma::Esec(e);
  };
  bool dinBucati = de > 0;
  if (de == 0) {
    if (auto r = m.Descarca(p, partial); !r) return esec(r.error());
  } else if (de < p.Octeti) {
    auto r = m.DescarcaDeLa(p, partial, de);
    if (!r) return esec(r.error());
    dinBucati = *r;
  }
  // A partial file of the whole size needs no request: the checks decide.
  if (auto r = platforma::Redenumeste(partial, dest); !r) return platforma::Esec(r.error());
  platforma::StergeFisier(fisa);
  return Descarcare{.dinBucati = dinBucati && !dinNou};
}

}  // namespace actualizare
