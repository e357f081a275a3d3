// The known attacks on an updater, each mounted the way a hostile update server, mirror or local
// user would mount it against the built program on loopback, with what the program does about it.
//
// Covered by other suites and not repeated here: a package signed by another publisher and an
// unsigned package (OData.PacheteRefuzateSubUnSeqSiReluateSubUrmatorul), a package whose bytes
// differ from the signed digest (OData.AmprentaGresitaApoiSeqNou), a manifest without end
// (OData.ServerulSeComportaRau), an agent that answers past 64 KiB or after 3 seconds
// (MediuRealTest), the check of who holds the agent's port with real processes (PortulAgentului).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "actualizare/ciclu.h"
#include "cmd/vidovurodore/mediu/agent.h"
#include "cmd/vidovurodore/mediu/mediu_real.h"
#include "cmd/vidovurodore/mediu/rulare.h"
#include "platforma/base64.h"
#include "platforma/fisiere.h"
#include "platforma/timp.h"
#include "tests/e2e/scena.h"
#include "tests/suport/cerinte.h"
#include "tests/suport/utilizator_nobody.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using actualizare::Stare;
namespace faza = actualizare::faza;

const std::string kBaza = "http://127.0.0.1:18765/descarca/rudad-evorizo";
const std::string kCalePachet = "/descarca/rudad-evorizo/2.0.15/windows";

// An Ed25519 signature, in base64, by a key made now: one that the program has never seen.
std::string SemnaturaStraina(std::string_view octeti) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cheie(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
  unsigned char s[64];
  std::size_t n = sizeof s;
  const bool ok =
      cheie && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, cheie.get()) == 1 &&
      EVP_DigestSign(ctx.get(), s, &n, reinterpret_cast<const unsigned char*>(octeti.data()),
                     octeti.size()) == 1;
  EXPECT_TRUE(ok);
  return platforma::CodeazaBase64(std::string_view(reinterpret_cast<char*>(s), n));
}

// One staged update under attack: the files there were before the attack, and the helpers the
// rows mount their attacks with.
struct Camp : Scena {
  // The manifest of 2.0.14 and 2.0.15 under `seq`, with its own changes.
  ManifestDeTest manifest(std::uint64_t seq) const {
    ManifestDeTest m;
    m.seq = seq;
    m.versiuni = {{"2.0.14", pachet14}, {"2.0.15", pachet15}};
    return m;
  }
  void publica(const ManifestDeTest& m) { ASSERT_TRUE(PublicaManifest(server, m)); }
  std::string fisierServer(const std::string& nume) const {
    return platforma::Alatura(server, nume);
  }
  // Starts the server, and the agent at `versiune` answering `raspuns`.
  void pornesteCu(std::string_view versiune, std::string_view raspuns) {
    auto s = ServerActualizari::Porneste(server);
    ASSERT_TRUE(s) << s.error().text();
    srv.emplace(std::move(*s));
    ASSERT_TRUE(AgentFals::Instaleaza(program, versiune, raspuns));
    auto a = AgentFals::Porneste(program);
    ASSERT_TRUE(a) << a.error().text();
    agent.emplace(std::move(*a));
  }
  // What the files were before the attack.
  void retine() { inainte = fisiere(); }
  std::set<std::string> fisiere() const {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& f : fs::recursive_directory_iterator(d.cale(), ec)) {
      if (!f.is_directory()) r.insert(platforma::TextCale(f.path().lexically_relative(d.cale())));
    }
    return r;
  }
  // One cycle of the real environment in this process, its limits cut to `limita`: what a
  // server that stalls every answer does to a cycle, without waiting out the two minutes.
  Stare cicluCuLimita(platforma::Durata limita) {
    // As the entry point does before a cycle.
    EXPECT_TRUE(platforma::CreeazaDirector(dirDate, platforma::kMod755));
    vidovurodore::mediuReal m(dirDate, kBaza, limita);
    const std::string exe = platforma::Alatura(program, vidovurodore::kNumeAgent);
    m.paza = std::make_shared<vidovurodore::PazaPortului>(
        "[actualizare]", [exe](std::uint16_t p) { return vidovurodore::cineAsculta(p, exe); });
    const actualizare::Config cfg{dirDate, {}, [&] {
                                    return vidovurodore::versiuneaInstalata(m.dep.adresaAgentului,
                                                                            *m.paza);
                                  }};
    actualizare::Ciclu(m, cfg, platforma::Timp::Acum());
    return stare();
  }
  std::set<std::string> inainte;
};

struct Rand {
  const char* atac;
  // Mounts the attack (the server and the agent are not started yet) and runs the program.
  std::function<Stare(Camp&)> monteaza;
  const char* faza;
  std::string motiv;  // the recorded reason begins with this
  // What else the program kept, beyond "installed nothing, wrote nothing outside its folders".
  std::function<void(Camp&, const Stare&)> pastrat = nullptr;
  // False for the attacks the design does not resist: the row then shows what happens.
  bool rezista = true;
};

// The rows mount their attacks against an agent that would take an update at once: anything the
// program let through would be installed and leave the installer's mark.
constexpr std::string_view kLiber = R"({"ocupat": 0})";

void NuSaCerutPachetul(Camp& c, const Stare&) {
  for (const auto& r : c.srv->cereri()) EXPECT_EQ(r.find("/windows"), std::string::npos) << r;
}

// A signed manifest whose 2.0.15 package is stored under `nume`.
std::function<Stare(Camp&)> CuNumele(std::string nume) {
  return [nume](Camp& c) {
    auto m = c.manifest(1);
    m.versiuni[1].numeFisier = nume;
    c.publica(m);
    c.pornesteCu("2.0.14", kLiber);
    c.retine();
    return c.oData();
  };
}

const Rand kRanduri[] = {
    // Arbitrary installation.
    {"manifest nesemnat: fișierul semnăturii e gol",
     [](Camp& c) {
       c.publica(c.manifest(1));
       suport::ScrieFisierTest(c.fisierServer("manifest.json.sig"), "\n");
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       return c.oData();
     },
     "", "semnătura manifestului nu are forma Ed25519", NuSaCerutPachetul},
    {"manifest semnat cu o cheie necunoscută",
     [](Camp& c) {
       const auto text = TextulManifestului(c.manifest(1));
       EXPECT_TRUE(text);
       c.publica(c.manifest(1));
       suport::ScrieFisierTest(c.fisierServer("manifest.json.sig"), SemnaturaStraina(*text));
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       return c.oData();
     },
     "", "semnătura manifestului nu trece cu nicio cheie cunoscută", NuSaCerutPachetul},
    {"oglinda adaugă octeți pachetului",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", kLiber);
       EXPECT_TRUE(c.srv->control(R"({")" + kCalePachet + R"(": {"adauga_octeti": 4096}})"));
       c.retine();
       return c.oData();
     },
     faza::kRefuzat, "pachet refuzat: pachetul are ",
     [](Camp& c, const Stare& s) {
       EXPECT_EQ(s.RefuzatLaSeq, 1u);
       EXPECT_FALSE(platforma::Exista(c.descarcat("2.0.15")));
     }},
    {"pachetul verificat de ciclu e înlocuit în descarcari înainte să ruleze garda",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", R"({"ocupat": 1})");
       const Stare asteapta = c.oData();
       EXPECT_EQ(asteapta.Faza, faza::kAsteaptaLiber) << asteapta.Motiv;
       // Another installer of the same publisher, as the guard's argument names the slot.
       const std::string altul = Instalator(c.d, "2.0.15-alt", &Semnare::Toata().editor);
       fs::copy_file(platforma::CaleDin(altul), platforma::CaleDin(c.descarcat("2.0.15")),
                     fs::copy_options::overwrite_existing);
       // The guard runs from its copy in "garda", as a cycle starts it.
       const std::string copie = platforma::Alatura(c.dirDate, "garda/vidovurodore");
       fs::create_directories(platforma::CaleDin(c.dirDate) / "garda");
       fs::copy_file(platforma::CaleDin(CaleaVidovurodore()), platforma::CaleDin(copie),
                     fs::copy_options::overwrite_existing);
       c.retine();
       OptiuniProces garda;
       garda.exe = copie;
       garda.args = {"garda", "2.0.15", c.descarcat("2.0.15"), c.descarcat("2.0.14")};
       garda.mediu = {{"ProgramFiles", c.pf}};
       auto r = Ruleaza(garda, 60s);
       EXPECT_TRUE(r && r->cod == 0) << (r ? r->erori : r.error().text());
       return c.stare();
     },
     faza::kRefuzat, "pachetul nu mai trece verificarea înainte de rulare: ",
     [](Camp& c, const Stare& s) {
       // A refusal by the guard counts as a failed attempt; the agent was never stopped.
       EXPECT_EQ(s.Incercari.at("2.0.15"), 1);
       EXPECT_TRUE(c.agent->proces().traieste());
       EXPECT_EQ(c.jurnal().find("[garda] bara rulează"), std::string::npos) << c.jurnal();
     }},

    // Rollback.
    {"oglinda servește un manifest proaspăt semnat cu seq mai mic",
     [](Camp& c) {
       c.publica(c.manifest(5));
       c.pornesteCu("2.0.14", R"({"ocupat": 1})");
       c.oData();
       auto vechi = c.manifest(4);
       vechi.versiuni.pop_back();  // only 2.0.14: the release before
       c.publica(vechi);
       c.imbatraesteManifestul();
       c.retine();
       return c.oData();
     },
     faza::kAsteaptaLiber, "manifest vechi: seq 4, am văzut deja 5",
     [](Camp& c, const Stare& s) {
       EXPECT_EQ(s.SeqMaxim, 5u);
       EXPECT_EQ(s.Tinta, "2.0.15");
       const auto pastrat = TextulManifestului(c.manifest(5));
       ASSERT_TRUE(pastrat);
       EXPECT_EQ(suport::CitesteFisierTest(platforma::Alatura(c.dirDate, "manifest.json")),
                 *pastrat);
     }},
    {"manifestul văzut întâi e reluat întocmai după unul mai nou",
     [](Camp& c) {
       c.publica(c.manifest(1));
       const std::string m1 = suport::CitesteFisierTest(c.fisierServer("manifest.json"));
       const std::string s1 = suport::CitesteFisierTest(c.fisierServer("manifest.json.sig"));
       c.publica(c.manifest(2));
       c.pornesteCu("2.0.14", R"({"ocupat": 1})");
       c.oData();
       suport::ScrieFisierTest(c.fisierServer("manifest.json"), m1);
       suport::ScrieFisierTest(c.fisierServer("manifest.json.sig"), s1);
       c.imbatraesteManifestul();
       c.retine();
       return c.oData();
     },
     faza::kAsteaptaLiber, "manifest vechi: seq 1, am văzut deja 2",
     [](Camp&, const Stare& s) { EXPECT_EQ(s.SeqMaxim, 2u); }},
    {"brokerul cere o versiune mai mică decât cea instalată",
     [](Camp& c) {
       auto m = c.manifest(1);
       m.canale = {{"toti", "2.0.15"}, {"proba", "2.0.14"}};
       c.publica(m);
       c.pornesteCu("2.0.15", R"({"ocupat": 0, "tinta": "2.0.14", "canal": "toti"})");
       c.retine();
       return c.oData();
     },
     "", "la zi pe canalul toti",
     [](Camp& c, const Stare& s) {
       EXPECT_EQ(s.Tinta, "");
       EXPECT_EQ(s.Instalata, "2.0.15");
       NuSaCerutPachetul(c, s);
     }},
    {"brokerul cere o versiune mai mică, iar editorul a retras-o pe cea instalată (permis)",
     [](Camp& c) {
       auto m = c.manifest(1);
       m.canale = {{"toti", "2.0.15"}, {"proba", "2.0.14"}};
       m.retrase = {"2.0.15"};
       c.publica(m);
       c.pornesteCu("2.0.15", R"({"ocupat": 1, "tinta": "2.0.14", "canal": "toti"})");
       c.retine();
       return c.oData();
     },
     faza::kAsteaptaLiber, "aștept: o cerere e în curs",
     [](Camp&, const Stare& s) { EXPECT_EQ(s.Tinta, "2.0.14"); }},

    // Mix-and-match.
    {"semnătura unui manifest servită cu alt manifest",
     [](Camp& c) {
       c.publica(c.manifest(1));
       const std::string s1 = suport::CitesteFisierTest(c.fisierServer("manifest.json.sig"));
       c.publica(c.manifest(2));
       suport::ScrieFisierTest(c.fisierServer("manifest.json.sig"), s1);
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       return c.oData();
     },
     "", "semnătura manifestului nu trece cu nicio cheie cunoscută", NuSaCerutPachetul},
    {"instalatorul semnat al lui 2.0.14 servit drept 2.0.15",
     [](Camp& c) {
       c.publica(c.manifest(1));
       fs::copy_file(platforma::CaleDin(c.pachet14),
                     platforma::CaleDin(c.fisierServer("2.0.15/windows")),
                     fs::copy_options::overwrite_existing);
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       return c.oData();
     },
     faza::kRefuzat, "pachet refuzat: ",
     [](Camp&, const Stare& s) {
       // The two installers differ in their version text, and perhaps in the length of their
       // signature blocks.
       EXPECT_TRUE(s.Motiv == "pachet refuzat: amprenta pachetului nu e cea din manifest" ||
                   s.Motiv.starts_with("pachet refuzat: pachetul are "))
           << s.Motiv;
     }},

    // Endless data and slow retrieval.
    {"semnătura fără sfârșit",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", kLiber);
       EXPECT_TRUE(c.srv->control(
           R"({"/descarca/rudad-evorizo/manifest.json.sig": {"adauga_octeti": 1099511627776}})"));
       c.retine();
       return c.oData();
     },
     "", "manifestul nu s-a putut descărca: " + kBaza + "/manifest.json.sig: raspuns prea mare",
     NuSaCerutPachetul},
    {"pachetul fără sfârșit",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", kLiber);
       EXPECT_TRUE(
           c.srv->control(R"({")" + kCalePachet + R"(": {"adauga_octeti": 1099511627776}})"));
       c.retine();
       return c.oData();
     },
     faza::kRefuzat, "pachet refuzat: pachetul are ",
     [](Camp& c, const Stare& s) {
       // Cut at the size the manifest gives plus 1 MiB.
       const auto a = AmprentaFisierului(c.pachet15);
       ASSERT_TRUE(a);
       EXPECT_EQ(s.Motiv, "pachet refuzat: pachetul are " + std::to_string(a->octeti + 1048576) +
                              " octeți, manifestul spune " + std::to_string(a->octeti));
     }},
    {"fiecare răspuns al serverului se târăște",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", kLiber);
       EXPECT_TRUE(c.srv->control(R"({"*": {"pauza_dupa_octeti": 1, "intarziere_ms": 60000}})"));
       c.retine();
       return c.cicluCuLimita(1s);
     },
     "", "manifestul nu s-a putut descărca: GET " + kBaza + "/manifest.json: "},
    {"manifestul a venit, pachetul se târăște",
     [](Camp& c) {
       c.publica(c.manifest(1));
       c.pornesteCu("2.0.14", R"({"ocupat": 1})");
       c.oData();
       platforma::StergeFisier(c.descarcat("2.0.15"));
       EXPECT_TRUE(c.srv->control(R"({"*": {"pauza_dupa_octeti": 1, "intarziere_ms": 60000}})"));
       c.retine();
       return c.cicluCuLimita(1s);
     },
     faza::kDescarca, "descărcarea a eșuat: GET " + kBaza + "/2.0.15/windows: ",
     [](Camp& c, const Stare&) {
       // The one byte that came stays, tied to the entry it was fetched for.
       const std::string partial = c.descarcat("2.0.15") + ".partial";
       const auto a = AmprentaFisierului(c.pachet15);
       ASSERT_TRUE(a);
       EXPECT_EQ(suport::CitesteFisierTest(partial).size(), 1u);
       EXPECT_NE(suport::CitesteFisierTest(partial + ".intrare").find(a->sha256),
                 std::string::npos);
     }},

    // Path tricks in the signed manifest's package path: nothing is written outside
    // "descarcari", and nothing is asked of the server for such a package.
    {"cale cu ..", CuNumele("../../../../../instalat"), "",
     "manifest invalid: 2.0.15/windows: cale invalidă", NuSaCerutPachetul},
    {"cale cu bare inverse", CuNumele("sub\\setup.exe"), faza::kRefuzat,
     "pachet refuzat: numele pachetului nu poate fi folosit: rudad-evorizo/2.0.15/sub\\setup.exe",
     NuSaCerutPachetul},
    {"cale cu literă de unitate", CuNumele("C:\\Windows\\setup.exe"), faza::kRefuzat,
     "pachet refuzat: numele pachetului nu poate fi folosit: ", NuSaCerutPachetul},
    {"nume de dispozitiv", CuNumele("NUL.exe"), faza::kRefuzat,
     "pachet refuzat: numele pachetului nu poate fi folosit: rudad-evorizo/2.0.15/NUL.exe",
     NuSaCerutPachetul},
    {"nume de port serial", CuNumele("com1"), faza::kRefuzat,
     "pachet refuzat: numele pachetului nu poate fi folosit: ", NuSaCerutPachetul},
    {"nume foarte lung", CuNumele(std::string(300, 'x') + ".exe"), faza::kRefuzat,
     "pachet refuzat: numele pachetului nu poate fi folosit: ", NuSaCerutPachetul},

    // Not resisted. The time of issue is not used, so a mirror can keep serving an old manifest
    // for ever; and the sequence floor lives in the state file, so a manifest signed with a
    // leaked key and the highest seq shuts out every later genuine one.
    {"îngheț: oglinda servește la nesfârșit manifestul vechi, cel nou nu ajunge",
     [](Camp& c) {
       auto m = c.manifest(1);
       m.versiuni.pop_back();
       m.emisLa = "2019-01-01T00:00:00Z";
       c.publica(m);
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       c.oData();
       // Six hours on, the same old manifest is fetched and taken again.
       c.imbatraesteManifestul();
       return c.oData();
     },
     "", "la zi pe canalul toti",
     [](Camp& c, const Stare& s) {
       EXPECT_EQ(s.SeqMaxim, 1u);
       EXPECT_EQ(c.srv->cereri().size(), 4u);  // the manifest and its signature, twice
     },
     false},
    {"avans rapid: o cheie scăpată semnează seq-ul cel mai mare",
     [](Camp& c) {
       auto falsificat = c.manifest(std::numeric_limits<std::uint64_t>::max());
       falsificat.versiuni.pop_back();
       falsificat.cheie = 2;  // the leaked one of the two built-in keys
       c.publica(falsificat);
       c.pornesteCu("2.0.14", kLiber);
       c.retine();
       const Stare luat = c.oData();
       EXPECT_EQ(luat.Motiv, "la zi pe canalul toti");
       // The publisher's next genuine release is refused from now on.
       c.publica(c.manifest(3));
       c.imbatraesteManifestul();
       return c.oData();
     },
     "", "manifest vechi: seq 3, am văzut deja 18446744073709551615",
     [](Camp&, const Stare& s) {
       EXPECT_EQ(s.SeqMaxim, std::numeric_limits<std::uint64_t>::max());
       EXPECT_EQ(s.Tinta, "");
     },
     false},

    // A local user on the agent's port: the same program from a folder of that user's, as that
    // user, claiming an idle agent. Treated like an agent that does not answer, logged once.
    {"alt program ascultă pe portul agentului",
     [](Camp& c) {
       c.publica(c.manifest(1));
       auto s = ServerActualizari::Porneste(c.server);
       EXPECT_TRUE(s);
       c.srv.emplace(std::move(*s));
       const std::string intrus = c.d.sub("intrus");
       EXPECT_TRUE(AgentFals::Instaleaza(intrus, "2.0.14", kLiber));
       auto a = AgentFals::Porneste(intrus, kPortAgent, true, suport::UidNobody());
       EXPECT_TRUE(a) << a.error().text();
       c.agent.emplace(std::move(*a));
       c.retine();
       return c.oData();
     },
     "", "versiunea instalată nu se poate compara cu manifestul: ",
     [](Camp& c, const Stare& s) {
       EXPECT_EQ(s.Instalata, "");
       const std::string linie = "[actualizare] portul agentului 127.0.0.1:5184 e ținut de \"" +
                                 platforma::Alatura(c.d.sub("intrus"), "nubrisk-tray.exe") +
                                 "\", nu de agent: răspunsurile lui nu sunt folosite\n";
       const std::string j = c.jurnal();
       const auto prima = j.find(linie);
       EXPECT_NE(prima, std::string::npos) << j;
       EXPECT_EQ(j.find(linie, prima + 1), std::string::npos) << "once per cycle\n" << j;
       NuSaCerutPachetul(c, s);
     }},
};

class Atacuri : public ::testing::Test {
 protected:
  void SetUp() override {
    VIDOVURODORE_CERE(SePoate(), "needs root and the vidovurodore executable");
  }
};

TEST_F(Atacuri, CeFaceProgramulLaFiecare) {
  for (const auto& r : kRanduri) {
    SCOPED_TRACE(std::string(r.atac) + (r.rezista ? "" : " (not resisted, shown as it is)"));
    Camp c;
    const Stare s = r.monteaza(c);
    EXPECT_EQ(s.Faza, r.faza) << s.Motiv;
    EXPECT_TRUE(s.Motiv.starts_with(r.motiv)) << s.Motiv;
    if (r.pastrat) r.pastrat(c, s);

    // Nothing ran, and nothing was written outside the data folder's own files.
    const std::string date =
        platforma::TextCale(platforma::CaleDin(c.dirDate).lexically_relative(c.d.cale()));
    for (const auto& f : c.fisiere()) {
      if (c.inainte.contains(f)) continue;
      EXPECT_NE(platforma::NumeFisier(f), "instalat") << "an installer ran: " << f;
      // Only a download cut short keeps what arrived, for the next cycle to continue.
      if (s.Faza != faza::kDescarca) {
        EXPECT_EQ(f.find(".partial"), std::string::npos) << f;
      }
      const bool alLui =
          f == date + "/stare.json" || f == date + "/manifest.json" ||
          f == date + "/manifest.json.sig" || f == date + "/vidovurodore.log" ||
          f == date + "/garda/fereastra/stare.json" || f.starts_with(date + "/descarcari/") ||
          f.starts_with("server/") || f.starts_with("intrus/agent-") ||
          f.starts_with(platforma::TextCale(
              platforma::CaleDin(c.program).lexically_relative(c.d.cale()) / "agent-"));
      EXPECT_TRUE(alLui) << "written outside the program's files: " << f;
    }
  }
}

// The modes of the data folder and of everything the program leaves in it after a whole update,
// with a process mask that would let the files be created writable by anyone.
class UmaskZero {
 public:
  UmaskZero() : vechi_(::umask(0)) {}
  ~UmaskZero() { ::umask(vechi_); }

 private:
  mode_t vechi_;
};

// The mode a path of the data folder must have; nullopt for a path the program has no business
// leaving there.
std::optional<unsigned> ModulCerut(const std::string& rel, bool director) {
  const std::string nume = platforma::NumeFisier(rel);
  if (rel == ".") return 0755;
  if (rel == "stare.json" || rel == "manifest.json" || rel == "manifest.json.sig" ||
      rel == "vidovurodore.log") {
    return 0644;
  }
  if (rel == "descarcari" || (rel.starts_with("descarcari/") && director)) return 0700;
  // Stored private; the one the guard ran also got its owner's execute bit.
  if (rel.starts_with("descarcari/")) return nume == "setup.exe" ? std::optional<unsigned>() : 0600;
  if (rel == "garda/fereastra/stare.json") return 0644;  // the windows' copy of the state
  if (rel.starts_with("garda")) return 0755;  // the guard's folders and copies, and the windows'
  return std::nullopt;
}

TEST_F(Atacuri, FisiereleDatelorNuSuntAleAltora) {
  VIDOVURODORE_CERE(suport::UidNobody() != 0, "needs the user nobody");
  Camp c;
  // After the test's own folders: one open to everyone above the data folder would rightly
  // keep the cycle from starting a guard.
  UmaskZero masca;
  {
    // The program sets its own mask at start: the service's, read while it runs.
    OptiuniProces o;
    o.exe = CaleaVidovurodore();
    o.mediu = {{"ProgramFiles", c.pf}};
    auto p = Proces::Porneste(o);
    ASSERT_TRUE(p) << p.error().text();
    const std::string stare = "/proc/" + std::to_string(p->pid()) + "/status";
    EXPECT_TRUE(AsteaptaPanaCand(
        [&] {
          return platforma::CitesteFisier(stare).value_or("").find("\nUmask:\t0022\n") !=
                 std::string::npos;
        },
        10s))
        << platforma::CitesteFisier(stare).value_or("");
    p->cereOprirea();
    EXPECT_TRUE(p->asteapta(30s));
  }
  auto serviciu = ServiciuPornit::Ia(c.dirDate);
  ASSERT_TRUE(serviciu) << serviciu.error().text();
  c.instalatoareleAgentului(0);
  c.publica(c.manifest(1));
  auto s = ServerActualizari::Porneste(c.server);
  ASSERT_TRUE(s);
  c.srv.emplace(std::move(*s));
  ASSERT_TRUE(AgentFals::Instaleaza(c.program, "2.0.14", R"({"ocupat": 1})"));
  auto a = AgentFals::Porneste(c.program, kPortAgent, true, suport::UidNobody());
  ASSERT_TRUE(a) << a.error().text();
  c.agent.emplace(std::move(*a));
  EXPECT_EQ(c.oData().Faza, faza::kAsteaptaLiber);
  ASSERT_TRUE(AgentFals::SchimbaRaspunsul(c.program, kLiber));
  EXPECT_EQ(c.oData().Faza, faza::kInstaleaza);
  ASSERT_TRUE(AsteaptaPanaCand([&] { return c.stare().Faza != faza::kInstaleaza; }, 150s))
      << c.jurnal();
  EXPECT_EQ(c.stare().Faza, faza::kReusit) << c.stare().Motiv;
  // The windows close by themselves once they have shown the result.
  EXPECT_TRUE(AsteaptaPanaCand([&] { return ProceseleDin(c.dirDate).empty(); }, 30s));

  const fs::path date = platforma::CaleDin(c.dirDate);
  std::vector<fs::path> toate{date};
  for (const auto& f : fs::recursive_directory_iterator(date)) toate.push_back(f.path());
  for (const auto& p : toate) {
    const std::string rel = platforma::TextCale(p.lexically_relative(date));
    if (rel == "serviciu.lacat") continue;  // the test's stand-in for the running service
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << rel;
    const unsigned mod = st.st_mode & 07777;
    EXPECT_EQ(st.st_uid, 0u) << rel;
    EXPECT_EQ(mod & 022, 0u) << "writable by others: " << rel;
    const bool director = S_ISDIR(st.st_mode);
    EXPECT_TRUE(director || S_ISREG(st.st_mode)) << "neither file nor folder: " << rel;
    const auto cerut = ModulCerut(rel, director);
    if (rel.starts_with("descarcari/") && !director && !cerut) {
      // The package the guard ran, and the one kept for a rollback.
      EXPECT_TRUE(mod == 0700 || mod == 0600) << rel << " " << std::oct << mod;
      continue;
    }
    ASSERT_TRUE(cerut) << "the program left " << rel;
    EXPECT_EQ(mod, *cerut) << rel << " " << std::oct << mod;
  }
}

}  // namespace
}  // namespace e2e
