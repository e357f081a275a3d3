// The state file and the retry policy.
#include "actualizare/stare.h"

#include <algorithm>
#include <chrono>

#include "actualizare/inregistrari.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/json.h"
#include "platforma/jurnal.h"

namespace actualizare {

using namespace std::chrono_literals;
using platforma::Camp;
using platforma::CititorJson;
using platforma::Json;
using platforma::JsonOrdonat;

namespace {

bool In24DeOre(const std::map<std::string, Timp>& la, const std::string& v, const Timp& acum) {
  const auto it = la.find(v);
  return it != la.end() && acum.minus(it->second) < 24h;
}

// Failed attempts after which a version is abandoned.
constexpr std::int64_t kEsecuriPanaLaAbandon = 2;

JsonOrdonat DictTimpi(const std::map<std::string, Timp>& d) {
  JsonOrdonat o = JsonOrdonat::object();
  for (const auto& [k, t] : d) o[k] = t.rfc3339();
  return o;
}

// Reads an RFC 3339 text field into `out`, recording a bad text as the reader's error.
void CitesteTimp(CititorJson& c, const Json* v, std::string_view unde, Timp& out) {
  std::string text;
  c.text(v, unde, text);
  if (!c.ok() || v == nullptr || v->is_null()) return;
  auto t = platforma::CitesteRfc3339(text);
  if (!t) return c.esec(unde, "un timp RFC 3339", *v);
  out = *t;
}

}  // namespace

std::pair<bool, std::string> Stare::PoateIncerca(const std::string& versiune,
                                                 const Timp& acum) const {
  if (In24DeOre(BlocatLa, versiune, acum)) {
    return {false, "agentul a fost agățat la ultima încercare; reîncerc după 24 de ore"};
  }
  const auto it = Incercari.find(versiune);
  const std::int64_t incercari = it == Incercari.end() ? 0 : it->second;
  if (incercari >= kEsecuriPanaLaAbandon)
    return {false, "două eșecuri pe " + versiune + ": aștept o versiune nouă"};
  if (incercari == 1 && In24DeOre(EsecLa, versiune, acum)) {
    return {false, "un eșec pe " + versiune + " în ultimele 24 de ore"};
  }
  return {true, ""};
}

std::vector<Retinere> Stare::Retineri(const Timp& acum) const {
  std::vector<std::string> versiuni;
  for (const auto* d : {&EsecLa, &BlocatLa})
    for (const auto& [v, t] : *d) versiuni.push_back(v);
  for (const auto& [v, n] : Incercari) versiuni.push_back(v);
  std::sort(versiuni.begin(), versiuni.end());
  versiuni.erase(std::unique(versiuni.begin(), versiuni.end()), versiuni.end());

  std::vector<Retinere> r;
  for (const std::string& v : versiuni) {
    auto [poate, motiv] = PoateIncerca(v, acum);
    if (poate) continue;
    Retinere h{.Versiune = v, .Motiv = std::move(motiv)};
    // The hold ends when the last of its 24-hour windows does; abandonment never ends.
    const auto it = Incercari.find(v);
    h.Abandonata = it != Incercari.end() && it->second >= kEsecuriPanaLaAbandon;
    if (!h.Abandonata) {
      for (const auto* d : {&EsecLa, &BlocatLa}) {
        const auto t = d->find(v);
        if (t != d->end() && In24DeOre(*d, v, acum) && t->second.plus(24h).dupa(h.Pana))
          h.Pana = t->second.plus(24h);
      }
    }
    r.push_back(std::move(h));
  }
  return r;
}

void Stare::NoteazaEsec(const std::string& versiune, const Timp& la) {
  Incercari[versiune] += 1;
  EsecLa[versiune] = la;
}

std::string SerializeazaStarea(const Stare& s) {
  JsonOrdonat j = JsonOrdonat::object();
  j["instalata"] = s.Instalata;
  if (!s.Tinta.empty()) j["tinta"] = s.Tinta;
  if (!s.Faza.empty()) j["faza"] = s.Faza;
  if (!s.Motiv.empty()) j["motiv"] = s.Motiv;
  if (!s.FelEsec.empty()) j["fel_esec"] = s.FelEsec;
  if (!s.Incercari.empty()) {
    JsonOrdonat o = JsonOrdonat::object();
    for (const auto& [k, n] : s.Incercari) o[k] = n;
    j["incercari"] = o;
  }
  if (!s.EsecLa.empty()) j["esec_la"] = DictTimpi(s.EsecLa);
  if (!s.BlocatLa.empty()) j["blocat_la"] = DictTimpi(s.BlocatLa);
  if (s.SeqMaxim != 0) j["seq_maxim"] = s.SeqMaxim;
  j["asteapta_de_la"] = s.AsteaptaDeLa.rfc3339();
  j["manifest_la"] = s.ManifestLa.rfc3339();
  if (!s.TintaCeruta.empty()) j["tinta_ceruta"] = s.TintaCeruta;
  if (s.RefuzatLaSeq != 0) j["refuzat_la_seq"] = s.RefuzatLaSeq;
  if (!s.TintaLipsa.empty()) j["tinta_lipsa"] = s.TintaLipsa;
  if (!s.ImprastierePanaLa.zero()) j["imprastiere_pana_la"] = s.ImprastierePanaLa.rfc3339();
  if (!s.ServerDupa.zero()) j["server_dupa"] = s.ServerDupa.rfc3339();
  if (s.ServerOcupat != 0) j["server_ocupat"] = s.ServerOcupat;
  if (!s.ManifestDupa.zero()) j["manifest_dupa"] = s.ManifestDupa.rfc3339();
  if (s.EsecuriManifest != 0) j["esecuri_manifest"] = s.EsecuriManifest;
  if (!s.PachetDupa.zero()) j["pachet_dupa"] = s.PachetDupa.rfc3339();
  if (s.EsecuriPachet != 0) j["esecuri_pachet"] = s.EsecuriPachet;
  if (!s.IntoarcereRefuzata.empty()) j["intoarcere_refuzata"] = s.IntoarcereRefuzata;
  if (s.IntoarcereRefuzataLaSeq != 0) j["intoarcere_refuzata_la_seq"] = s.IntoarcereRefuzataLaSeq;
  j["la"] = s.La.rfc3339();
  return platforma::ScrieJsonIndentat(j);
}

Poate<Stare> ParseazaStarea(std::string_view text) {
  auto j = platforma::ParseazaJson(text);
  if (!j) return platforma::Esec(j.error());
  Stare s;
  CititorJson c;
  if (const Json* r = c.obiect(&*j, "stare")) {
    c.text(Camp(*r, "instalata"), "instalata", s.Instalata);
    c.text(Camp(*r, "tinta"), "tinta", s.Tinta);
    c.text(Camp(*r, "faza"), "faza", s.Faza);
    c.text(Camp(*r, "motiv"), "motiv", s.Motiv);
    c.text(Camp(*r, "fel_esec"), "fel_esec", s.FelEsec);
    if (const Json* d = c.obiect(Camp(*r, "incercari"), "incercari")) {
      c.context("incercari.");
      for (const auto& [k, v] : d->items()) c.intreg(&v, k, s.Incercari[k]);
    }
    for (auto [cheie, dict] :
         {std::pair{"esec_la", &s.EsecLa}, std::pair{"blocat_la", &s.BlocatLa}}) {
      c.context("");
      if (const Json* d = c.obiect(Camp(*r, cheie), cheie)) {
        c.context(std::string(cheie) + ".");
        for (const auto& [k, v] : d->items()) CitesteTimp(c, &v, k, (*dict)[k]);
      }
    }
    c.context("");
    c.natural(Camp(*r, "seq_maxim"), "seq_maxim", s.SeqMaxim);
    CitesteTimp(c, Camp(*r, "asteapta_de_la"), "asteapta_de_la", s.AsteaptaDeLa);
    CitesteTimp(c, Camp(*r, "manifest_la"), "manifest_la", s.ManifestLa);
    c.text(Camp(*r, "tinta_ceruta"), "tinta_ceruta", s.TintaCeruta);
    c.natural(Camp(*r, "refuzat_la_seq"), "refuzat_la_seq", s.RefuzatLaSeq);
    c.text(Camp(*r, "tinta_lipsa"), "tinta_lipsa", s.TintaLipsa);
    CitesteTimp(c, Camp(*r, "imprastiere_pana_la"), "imprastiere_pana_la", s.ImprastierePanaLa);
    CitesteTimp(c, Camp(*r, "server_dupa"), "server_dupa", s.ServerDupa);
    c.intreg(Camp(*r, "server_ocupat"), "server_ocupat", s.ServerOcupat);
    CitesteTimp(c, Camp(*r, "manifest_dupa"), "manifest_dupa", s.ManifestDupa);
    c.intreg(Camp(*r, "esecuri_manifest"), "esecuri_manifest", s.EsecuriManifest);
    CitesteTimp(c, Camp(*r, "pachet_dupa"), "pachet_dupa", s.PachetDupa);
    c.intreg(Camp(*r, "esecuri_pachet"), "esecuri_pachet", s.EsecuriPachet);
    c.text(Camp(*r, "intoarcere_refuzata"), "intoarcere_refuzata", s.IntoarcereRefuzata);
    c.natural(Camp(*r, "intoarcere_refuzata_la_seq"), "intoarcere_refuzata_la_seq",
              s.IntoarcereRefuzataLaSeq);
    CitesteTimp(c, Camp(*r, "la"), "la", s.La);
  }
  if (!c.ok()) return platforma::Esec(*c.eroare());
  return s;
}

Poate<Stare> CitesteStarea(const std::string& cale) {
  auto text = platforma::CitesteFisier(cale);
  if (!text) {
    if (text.error().fel() == platforma::Fel::Negasit) return Stare{};
    return platforma::Esec(text.error());
  }
  auto s = ParseazaStarea(*text);
  if (!s) return platforma::Esec(Eroare::Inveleste("stare.json nu se poate citi: ", s.error()));
  return s;
}

Poate<void> ScrieStarea(const std::string& cale, const Stare& s) {
  // Readers poll this file: they must only ever see a whole record.
  const std::string text = SerializeazaStarea(s);
  if (auto r = platforma::ScrieAtomic(cale, text, platforma::kMod644); !r) return r;
  // The windows' copy, in the one folder that users may read: a user who holds it open stops
  // only its refresh (the windows then show progress by time), never a write of the state.
  const std::string copie = CaleVederii(cale);
  Poate<void> r = platforma::CreeazaDirector(platforma::DirectorulLui(copie), platforma::kMod755);
  if (r) r = platforma::ScrieAtomic(copie, text, platforma::kMod644);
  if (!r)
    platforma::Jurnal("[actualizare] copia stării pentru ferestre nu s-a scris: " +
                      r.error().text());
  return {};
}

}  // namespace actualizare
