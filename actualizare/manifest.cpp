// The signed manifest: reading, signature verification, validation, sequence and versions.
#include "actualizare/manifest.h"

#include <limits>

#include "actualizare/tipare.h"
#include "platforma/base64.h"
#include "platforma/cripto.h"
#include "platforma/json.h"
#include "platforma/text.h"
#include "platforma/timp.h"
#include "vidovurodore/setari.h"

namespace actualizare {

using platforma::Camp;
using platforma::CititorJson;
using platforma::Json;

bool canalCunoscut(std::string_view c) {
  for (auto k : Canale) {
    if (k == c) return true;
  }
  return false;
}

std::vector<CheiePublica> CheiDinText(const std::vector<std::string>& cheiB64) {
  std::vector<CheiePublica> chei;
  for (const auto& t : cheiB64) {
    auto o = platforma::DecodeazaBase64(t);
    if (!o || o->size() != 32) continue;
    CheiePublica k;
    for (std::size_t i = 0; i < 32; ++i) k[i] = static_cast<std::uint8_t>((*o)[i]);
    chei.push_back(k);
  }
  return chei;
}

std::vector<CheiePublica> CheiPublice() {
  std::vector<std::string> texte;
  std::string_view rest = vidovurodore::setari::chei;
  for (;;) {
    const auto p = rest.find(';');
    texte.emplace_back(rest.substr(0, p));
    if (p == std::string_view::npos) break;
    rest.remove_prefix(p + 1);
  }
  return CheiDinText(texte);
}

namespace {

void CitestePachet(CititorJson& c, const Json* v, const char* nume, Pachet& p) {
  const Json* o = c.obiect(v, nume);
  if (o == nullptr) return;
  const std::string n = std::string(nume) + ".";
  c.text(Camp(*o, "cale"), n + "cale", p.Cale);
  c.text(Camp(*o, "sha256"), n + "sha256", p.SHA256);
  c.intreg(Camp(*o, "octeti"), n + "octeti", p.Octeti);
}

// "rudad-evorizo/" + v + "/" at the start, and no ".." anywhere.
bool CaleaVersiunii(std::string_view cale, std::string_view v) {
  constexpr std::string_view radacina = "rudad-evorizo/";
  if (!cale.starts_with(radacina)) return false;
  const auto rest = cale.substr(radacina.size());
  return rest.starts_with(v) && rest.substr(v.size()).starts_with('/') &&
         cale.find("..") == std::string_view::npos;
}

}  // namespace

Poate<Manifest> CitesteManifest(std::string_view octeti) {
  auto j = platforma::ParseazaJson(octeti);
  if (!j) return Esec(j.error());
  Manifest m;
  CititorJson c;
  const Json* r = c.obiect(&*j, "manifest");
  if (r != nullptr) {
    c.intreg(Camp(*r, "schema"), "schema", m.Schema);
    c.natural(Camp(*r, "seq"), "seq", m.Seq);
    c.text(Camp(*r, "emis_la"), "emis_la", m.EmisLa);
    c.text(Camp(*r, "minim"), "minim", m.Minim);
    if (const Json* canale = c.obiect(Camp(*r, "canale"), "canale")) {
      c.context("canale.");
      for (const auto& [canal, v] : canale->items()) {
        std::string versiune;
        c.text(&v, canal, versiune);
        m.Canale.emplace_hint(m.Canale.end(), canal, std::move(versiune));
      }
    }
    c.context("");
    if (const Json* retrase = c.lista(Camp(*r, "retrase"), "retrase")) {
      for (const auto& v : *retrase) {
        std::string versiune;
        c.text(&v, "retrase", versiune);
        m.Retrase.push_back(std::move(versiune));
      }
    }
    if (const Json* versiuni = c.obiect(Camp(*r, "versiuni"), "versiuni")) {
      for (const auto& [versiune, v] : versiuni->items()) {
        c.context("versiuni." + versiune + ".");
        IntrareVersiune e;
        if (const Json* o = c.obiect(&v, "")) {
          c.text(Camp(*o, "publicat_la"), "publicat_la", e.PublicatLa);
          c.text(Camp(*o, "note"), "note", e.Note);
          CitestePachet(c, Camp(*o, "windows"), "windows", e.Windows);
          CitestePachet(c, Camp(*o, "mac"), "mac", e.Mac);
          if (const Json* et = c.obiect(Camp(*o, "etapa"), "etapa")) {
            EtapaLansare etapa;
            c.text(Camp(*et, "inceput"), "etapa.inceput", etapa.Inceput);
            c.intreg(Camp(*et, "ore"), "etapa.ore", etapa.Ore);
            c.text(Camp(*et, "oprit_la"), "etapa.oprit_la", etapa.OpritLa);
            e.Etapa = std::move(etapa);
          }
        }
        m.Versiuni.emplace_hint(m.Versiuni.end(), versiune, std::move(e));
        if (!c.ok()) break;
      }
    }
  }
  if (!c.ok()) return Esec(*c.eroare());
  return m;
}

std::vector<std::string> valideaza(const Manifest& m) {
  std::vector<std::string> p;
  if (m.Schema != 1) p.emplace_back("schema trebuie să fie 1");
  if (m.Seq == 0) p.emplace_back("seq trebuie să fie pozitiv");
  if (!platforma::CitesteRfc3339(m.EmisLa)) p.emplace_back("emis_la nu e o dată ISO");
  if (!reVersiune.potriveste(m.Minim)) p.emplace_back("minim invalid");
  for (const auto& [v, e] : m.Versiuni) {
    if (!reVersiune.potriveste(v)) {
      p.emplace_back("versiune invalidă: " + v);
      continue;
    }
    for (const auto& [sistem, pk] : {std::pair{"windows", &e.Windows}, std::pair{"mac", &e.Mac}}) {
      // Texts are built only for problems: a valid manifest has thousands of packages.
      const auto problema = [&](const char* ce) { p.push_back(v + "/" + sistem + ": " + ce); };
      if (!CaleaVersiunii(pk->Cale, v)) problema("cale invalidă");
      if (!reSHA256.potriveste(pk->SHA256)) problema("sha256 invalid");
      if (pk->Octeti <= 0) problema("octeți invalizi");
    }
    if (e.Etapa) {
      const auto inceput = platforma::CitesteRfc3339(e.Etapa->Inceput);
      if (!inceput) p.push_back(v + "/etapa: inceput invalid");
      if (e.Etapa->Ore <= 0 || e.Etapa->Ore > kOreEtapaMaxim)
        p.push_back(v + "/etapa: ore invalide");
      if (!e.Etapa->OpritLa.empty()) {
        // A pause before the start would stand for a share below nothing.
        const auto oprit = platforma::CitesteRfc3339(e.Etapa->OpritLa);
        if (!oprit || (inceput && oprit->inainte(*inceput))) {
          p.push_back(v + "/etapa: oprit_la invalid");
        }
      }
    }
  }
  const auto toti = m.Canale.find("toti");
  if (toti == m.Canale.end() || toti->second.empty()) p.emplace_back("canalul toti lipsește");
  for (const auto& [canal, v] : m.Canale) {
    if (!canalCunoscut(canal)) {
      p.push_back("canal necunoscut: " + canal);
    } else if (!m.Versiuni.contains(v)) {
      p.push_back("canalul " + canal + " arată spre o versiune nepublicată: " + v);
    }
  }
  return p;
}

Poate<Manifest> VerificaManifest(std::string_view octeti, std::string_view semnaturaB64,
                                 const std::vector<CheiePublica>& chei) {
  // --- Security-critical: nothing in the manifest is trusted before a built-in key
  // verifies its exact bytes. ---
  auto semnatura = platforma::DecodeazaBase64(platforma::Curata(semnaturaB64));
  if (!semnatura || semnatura->size() != 64) {
    return platforma::Esec("semnătura manifestului nu are forma Ed25519");
  }
  std::array<std::uint8_t, 64> sig;
  for (std::size_t i = 0; i < 64; ++i) sig[i] = static_cast<std::uint8_t>((*semnatura)[i]);
  bool verificat = false;
  for (const auto& cheie : chei) {
    if (platforma::VerificaEd25519(cheie, octeti, sig)) {
      verificat = true;
      break;
    }
  }
  if (!verificat)
    return platforma::Esec("semnătura manifestului nu trece cu nicio cheie cunoscută");
  // --- End of the security-critical stretch. ---
  auto m = CitesteManifest(octeti);
  if (!m)
    return platforma::Esec(Eroare::Inveleste("manifestul semnat nu se poate citi: ", m.error()));
  const auto probleme = valideaza(*m);
  if (!probleme.empty()) {
    std::string text = "manifest invalid: ";
    for (std::size_t i = 0; i < probleme.size(); ++i) {
      if (i) text += "; ";
      text += probleme[i];
    }
    return platforma::Esec(std::move(text));
  }
  return m;
}

Poate<void> VerificaSecventa(const Manifest& m, std::uint64_t vazut) {
  if (m.Seq < vazut) {
    return platforma::Esec("manifest vechi: seq " + std::to_string(m.Seq) + ", am văzut deja " +
                           std::to_string(vazut));
  }
  return {};
}

namespace {

// The three components; one too long for 64 bits counts as the largest value.
std::array<std::int64_t, 3> Componente(std::string_view v) {
  std::array<std::int64_t, 3> c{};
  std::size_t k = 0;
  for (char ch : v) {
    if (ch == '.') {
      ++k;
      continue;
    }
    const std::int64_t cifra = ch - '0';
    constexpr std::int64_t maxim = std::numeric_limits<std::int64_t>::max();
    c[k] = c[k] > (maxim - cifra) / 10 ? maxim : c[k] * 10 + cifra;
  }
  return c;
}

}  // namespace

Poate<int> ComparaVersiuni(std::string_view a, std::string_view b) {
  if (!reVersiune.potriveste(a) || !reVersiune.potriveste(b)) {
    return platforma::Esec("versiune invalidă: " + platforma::Citat(a) + " / " +
                           platforma::Citat(b));
  }
  const auto ca = Componente(a);
  const auto cb = Componente(b);
  for (std::size_t i = 0; i < 3; ++i) {
    if (ca[i] != cb[i]) return ca[i] < cb[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace actualizare
