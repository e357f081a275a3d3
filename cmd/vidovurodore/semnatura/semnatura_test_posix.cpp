// The Linux stand-in's own cases: chain trust, signed scripts, the bounds of what a signature
// covers, and the system's store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"
#include "cmd/vidovurodore/semnatura/semnatura_test.h"
#include "tests/suport/cerinte.h"

namespace vidovurodore::test {

platforma::Poate<void> VerificaCuAutoritatea(const std::string& cale,
                                             const std::string& autoritate) {
  return verificaSemnaturaCuAutoritati(cale, autoritate);
}

namespace {

// Refused by the trust half, with `motiv` in the inner error.
void AsteaptaNeincredere(const platforma::Poate<void>& r, const std::string& motiv) {
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with(kNeincredere)) << r.error().text();
  EXPECT_NE(r.error().text().find(motiv), std::string::npos) << r.error().text();
}

TEST_F(SemnaturaTest, LantulTrebuieSaDucaLaOAutoritateDeIncredere) {
  suport::AutoritateTest straina(dir.sub("straina"), "Autoritate străină");
  const std::string strain = PeSemnat("strain.exe", Editor(), straina);
  AsteaptaNeincredere(Verifica(strain), "lanțul certificatului semnatarului nu se verifică");
  // Trusting the other authority accepts the very same file.
  EXPECT_TRUE(VerificaCuAutoritatea(strain, straina.certificat()));

  // The system's store does not know the test authority.
  AsteaptaNeincredere(verificaSemnaturaOS(PeSemnat("semnat.exe", Editor())),
                      "lanțul certificatului semnatarului nu se verifică");

  suport::Subiect faraSemnareCod = Editor();
  faraSemnareCod.semnareCod = false;
  AsteaptaNeincredere(Verifica(PeSemnat("email.exe", faraSemnareCod)), "semnarea codului");
}

TEST_F(SemnaturaTest, NimicDupaTabelaCertificatelor) {
  const std::string semnat = PeSemnat("semnat.exe", Editor());
  ASSERT_TRUE(Verifica(semnat));
  const std::string octeti = suport::CitesteFisierTest(semnat);
  // Bytes after the table would be covered by no hash.
  const std::string adaugat = dir.sub("adaugat.exe");
  suport::ScrieFisierTest(adaugat, octeti + "rm -rf /\n");
  AsteaptaNeincredere(Verifica(adaugat), "tabela certificatelor");
  // A signature that does not parse is a trust failure that says so. The minimal image is
  // PE32+ with its headers at 0x40, so the certificate table's entry is at 0xE8.
  const std::size_t tabel = std::uint8_t(octeti[0xE8]) | std::uint8_t(octeti[0xE9]) << 8;
  std::string stricat = octeti;
  stricat[tabel + 8] = 0x00;  // the SignedData's first tag
  const std::string cale = dir.sub("stricat.exe");
  suport::ScrieFisierTest(cale, stricat);
  AsteaptaNeincredere(Verifica(cale), "semnătura nu se poate citi");
}

// A shell-script installer as the end-to-end tests sign it.
constexpr std::string_view kScript =
    "#!/bin/sh\n"
    "# ăîșț, 🙂 and a stray byte \xFF: hashed the way the signing tool hashes them\n"
    "echo instalat\n"
    "exit 7\n";

TEST_F(SemnaturaTest, ScripturiSemnate) {
  const std::string sursa = dir.sub("sursa.sh");
  suport::ScrieFisierTest(sursa, kScript);
  const std::string semnat = dir.sub("setup.exe");  // served under any name
  suport::SemneazaScript(autoritate().Emite(Editor()), sursa, semnat);
  const std::string octeti = suport::CitesteFisierTest(semnat);
  const std::size_t bloc = octeti.find("\r\n# SIG # Begin signature block\r\n");
  ASSERT_NE(bloc, std::string::npos);

  std::string continut = octeti;
  continut[octeti.find("instalat")] = 'I';
  std::string inBloc = octeti;
  inBloc.insert(bloc + 2 + 31, "touch /tmp/x\r\n");
  std::string inainte = octeti;  // a line added to the signed content
  inainte.insert(bloc, "\r\necho 1");

  struct Caz {
    const char* nume;
    std::string octeti;
    std::optional<std::string> motiv;  // none: accepted
  };
  const Caz cazuri[] = {
      {"semnat", octeti, std::nullopt},
      {"conținut schimbat", continut, "conținutul fișierului nu se potrivește cu semnătura"},
      {"comandă după bloc", octeti + "rm -rf /\n", "blocul semnăturii scriptului e deteriorat"},
      {"comandă în bloc", inBloc, "blocul semnăturii scriptului e deteriorat"},
      {"comandă înaintea blocului", inainte, "conținutul fișierului nu se potrivește cu semnătura"},
      {"fără bloc", std::string(kScript), "fișierul nu are semnătură"},
  };
  int i = 0;
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    const std::string cale = dir.sub("caz" + std::to_string(i++));
    suport::ScrieFisierTest(cale, c.octeti);
    const auto r = Verifica(cale);
    if (!c.motiv) {
      EXPECT_TRUE(r) << r.error().text();
    } else {
      AsteaptaNeincredere(r, *c.motiv);
    }
  }

  // Still a shell script that runs and exits with its own status.
  const std::string comanda = "sh '" + semnat + "' >'" + dir.sub("iesire") + "' 2>&1";
  const int stare = std::system(comanda.c_str());
  ASSERT_TRUE(WIFEXITED(stare));
  EXPECT_EQ(WEXITSTATUS(stare), 7);
  EXPECT_EQ(suport::CitesteFisierTest(dir.sub("iesire")), "instalat\n");
}

// Packages of several of the check's blocks: what a signature covers is read a block at a time,
// and a character of a script split between two blocks is hashed whole.
TEST_F(SemnaturaTest, PacheteDeMaiMulteBlocuri) {
  constexpr std::size_t kMiB = 1 << 20;
  std::string date(3 * kMiB + 12345, '\0');
  for (std::size_t i = 0; i < date.size(); ++i)
    date[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string nesemnat = dir.sub("mare-nesemnat.exe");
  suport::ScrieFisierTest(nesemnat, suport::ImaginePeMinima("mare") + date);
  const std::string pe = dir.sub("mare.exe");
  suport::SemneazaPe(autoritate().Emite(Editor()), nesemnat, pe);

  // 🙂 (four bytes) across the first block's end, a lone continuation byte across the second's.
  std::string text = "#!/bin/sh\n# ";
  text += std::string(kMiB - 2 - text.size(), 'a') + "\xF0\x9F\x99\x82";
  text += std::string(2 * kMiB - 1 - text.size(), 'b') + "\x80ă";
  text += std::string(100, 'c') + "\nexit 0\n";
  const std::string sursa = dir.sub("mare.sh");
  suport::ScrieFisierTest(sursa, text);
  const std::string script = dir.sub("mare-script.exe");
  suport::SemneazaScript(autoritate().Emite(Editor()), sursa, script);

  for (const auto& cale : {pe, script}) {
    SCOPED_TRACE(cale);
    EXPECT_TRUE(Verifica(cale));
    // One byte changed in the third block.
    std::string schimbat = suport::CitesteFisierTest(cale);
    schimbat[2 * kMiB + 50] ^= 1;
    const std::string alt = cale + ".schimbat";
    suport::ScrieFisierTest(alt, schimbat);
    AsteaptaNeincredere(Verifica(alt), "conținutul fișierului nu se potrivește cu semnătura");
  }
}

// The kit's installation in the system's store, which the end-to-end tests rely on, and the
// check's use of that store. Slow (update-ca-certificates runs twice) and needs root.
TEST_F(SemnaturaTest, AutoritateaInstalataInSistem) {
  VIDOVURODORE_CERE(geteuid() == 0, "needs root to change the system's trust store");
  const std::string semnat = PeSemnat("semnat.exe", Editor());
  {
    suport::CaDeTestInstalata instalata(autoritate().certificat());
    EXPECT_TRUE(verificaSemnaturaOS(semnat));
  }
  AsteaptaNeincredere(verificaSemnaturaOS(semnat), "lanțul");
}

}  // namespace
}  // namespace vidovurodore::test
