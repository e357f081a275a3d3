// Code-signing fixtures made at test time: a test authority and publisher certificates (openssl),
// a minimal PE image, Authenticode signatures (osslsigncode), the authority in the system store.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suport {

// What a publisher certificate names and allows.
struct Subiect {
  std::optional<std::string> o;  // no O attribute at all when absent
  std::string cn;
  bool semnareCod = true;  // extended key usage codeSigning, else emailProtection only
};

// A certificate and its private key, as PEM files.
struct Semnatar {
  std::string certificat;
  std::string cheie;
};

// A self-signed authority whose files live in `director`, a folder of its own that outlives it,
// named `nume` and a random suffix. Every failure here throws: this is test support.
class AutoritateTest {
 public:
  AutoritateTest(std::string director, const std::string& nume);
  // The authority's certificate (PEM): what a test trusts.
  const std::string& certificat() const { return certificat_; }
  // A code-signing certificate for `s`, issued now and valid for two days. The certificates of
  // one authority share one key, which saves a key generation per certificate.
  Semnatar Emite(const Subiect& s);
  // A TLS server certificate for the DNS name `nume`, valid from now for two days or, with
  // `expirat`, one whose validity ended a day ago.
  Semnatar EmiteServer(const std::string& nume, bool expirat = false);

 private:
  std::string director_;
  std::string cheie_;
  std::string certificat_;
  std::string cheieSemnatari_;
  int emise_ = 0;
};

// A self-signed TLS server certificate for the DNS name `nume`, with its own key, in `director`.
Semnatar ServerAutosemnat(const std::string& director, const std::string& nume);

// A small valid PE32+ image (x86-64 console program whose entry returns 0) with `continut`, at
// most 256 bytes, in its one section at offset kPozitieContinutPe.
std::string ImaginePeMinima(std::string_view continut);
inline constexpr std::size_t kPozitieContinutPe = 0x210;

// Signs the PE file `din` into `in` with osslsigncode, SHA-256, the signature embedded.
void SemneazaPe(const Semnatar& s, const std::string& din, const std::string& in);

// Signs the script `din` into `in`: osslsigncode appends the "# SIG # Begin signature block"
// comment block, preceded by CR LF. It picks the script form by the name, so a copy named
// *.ps1 is signed and renamed. A shell script stays runnable, but should end with its own
// `exit` line so the shell never reads the block (its lines end in CR).
void SemneazaScript(const Semnatar& s, const std::string& din, const std::string& in);

// Adds the certificate (PEM) to the system's trust store: a file in
// /usr/local/share/ca-certificates and update-ca-certificates, under a lock shared by every
// test process. Needs root. Returns what StergeCaDeTest takes.
std::string InstaleazaCaDeTest(const std::string& certificat);
void StergeCaDeTest(const std::string& instalat);

// The authority trusted by the system for the lifetime of the object.
class CaDeTestInstalata {
 public:
  explicit CaDeTestInstalata(const std::string& certificat)
      : instalat_(InstaleazaCaDeTest(certificat)) {}
  ~CaDeTestInstalata();
  CaDeTestInstalata(const CaDeTestInstalata&) = delete;
  CaDeTestInstalata& operator=(const CaDeTestInstalata&) = delete;

 private:
  std::string instalat_;
};

namespace detaliu {
// The path as the host's programs see it: itself on Linux, the Unix path under Wine.
std::string CaleGazda(const std::string& cale);
// Runs a host program (found on PATH) with its arguments and waits for it; standard output and
// error go to the file `jurnal`. Returns the exit status; throws when it cannot run.
int RuleazaPeGazda(const std::vector<std::string>& argumente, const std::string& jurnal);
// "p<pid>-" when this process is a host process whose leftovers the host can recognise once it
// has gone; empty under Wine.
std::string MarcaProcesului();
}  // namespace detaliu

}  // namespace suport
