// Code-signing fixtures: certificates by the openssl tool, signatures by osslsigncode, a PE image.
#include "tests/suport/semnare_cod.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/suport/director_temporar.h"

namespace suport {

namespace fs = std::filesystem;

namespace {

fs::path Cale(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Text(const fs::path& p) {
  const auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string In(const std::string& director, const std::string& nume) {
  return Text(Cale(director) / Cale(nume));
}

void Sterge(const std::string& cale) {
  std::error_code ec;
  fs::remove(Cale(cale), ec);
}

// Runs a host tool; its output is kept only for the message when it fails.
void Ruleaza(const std::vector<std::string>& argumente, const std::string& director) {
  static std::atomic<unsigned> contor{0};
  const std::string jurnal = In(director, "unealta-" + std::to_string(contor++) + ".log");
  const int rc = detaliu::RuleazaPeGazda(argumente, jurnal);
  const std::string iesire = CitesteFisierTest(jurnal);
  Sterge(jurnal);
  if (rc != 0) {
    std::string linie;
    for (const auto& a : argumente) linie += (linie.empty() ? "" : " ") + a;
    throw std::runtime_error(linie + " -> " + std::to_string(rc) + "\n" + iesire);
  }
}

std::string G(const std::string& cale) {
  return detaliu::CaleGazda(cale);
}

// One value of the openssl tool's -subj form, where '/' separates and '\' escapes.
std::string Valoare(const std::string& v) {
  std::string r;
  for (const char c : v) {
    if (c == '/' || c == '\\' || c == '+') r += '\\';
    r += c;
  }
  return r;
}

std::string Aleator64Hex() {
  std::random_device rd;
  const std::uint64_t v = (std::uint64_t(rd()) << 32 | rd()) & 0x7FFFFFFFFFFFFFFFull;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r = "0x";
  for (int i = 15; i >= 0; --i) r += kHex[(v >> (4 * i)) & 0xF];
  return r;
}

void Scrie16(std::string& b, std::size_t poz, std::uint16_t v) {
  b[poz] = char(v & 0xFF);
  b[poz + 1] = char(v >> 8);
}
void Scrie32(std::string& b, std::size_t poz, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[poz + i] = char((v >> (8 * i)) & 0xFF);
}
void Scrie64(std::string& b, std::size_t poz, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[poz + i] = char((v >> (8 * i)) & 0xFF);
}

// A self-signed certificate for `nume` with a new key (`cheieNoua`: openssl req's -newkey and
// its options), valid for two days, with the extensions `extensii`.
void Autosemnat(const std::string& cheie, const std::string& certificat, const std::string& nume,
                const std::vector<std::string>& cheieNoua, const std::vector<std::string>& extensii,
                const std::string& director) {
  std::vector<std::string> a = {"openssl", "req", "-x509"};
  a.insert(a.end(), cheieNoua.begin(), cheieNoua.end());
  const std::vector<std::string> rest = {
      "-nodes", "-keyout", G(cheie), "-out",  G(certificat),
      "-days",  "2",       "-utf8",  "-subj", "/CN=" + Valoare(nume)};
  a.insert(a.end(), rest.begin(), rest.end());
  for (const auto& e : extensii) {
    a.push_back("-addext");
    a.push_back(e);
  }
  Ruleaza(a, director);
}

}  // namespace

AutoritateTest::AutoritateTest(std::string director, const std::string& nume)
    : director_(std::move(director)),
      cheie_(In(director_, "autoritate.key")),
      certificat_(In(director_, "autoritate.pem")),
      cheieSemnatari_(In(director_, "semnatari.key")) {
  fs::create_directories(Cale(director_));
  // RSA keys, for the authority too: Wine 8 turns an ECDSA signature into the raw form without
  // padding r and s to the key's length, so about one in 128 signatures by an EC authority fails
  // its check there (Windows pads them). A name of its own in every run: a chain engine finds an
  // issuer by its name, and a root of the same name left in a store by a run ended by force would
  // have the chain judged against its key.
  Autosemnat(cheie_, certificat_, nume + " " + Aleator64Hex(), {"-newkey", "rsa:2048"},
             {"basicConstraints=critical,CA:TRUE", "keyUsage=critical,keyCertSign,cRLSign"},
             director_);
  Ruleaza({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
           G(cheieSemnatari_)},
          director_);
}

Semnatar AutoritateTest::Emite(const Subiect& s) {
  const std::string baza = In(director_, "semnatar-" + std::to_string(++emise_));
  ScrieFisierTest(baza + ".ext", std::string("basicConstraints=CA:FALSE\n"
                                             "keyUsage=critical,digitalSignature\n"
                                             "extendedKeyUsage=") +
                                     (s.semnareCod ? "codeSigning" : "emailProtection") + "\n");
  std::string subiect;
  if (s.o) subiect += "/O=" + Valoare(*s.o);
  subiect += "/CN=" + Valoare(s.cn);
  Ruleaza({"openssl", "req", "-new", "-key", G(cheieSemnatari_), "-utf8", "-subj", subiect, "-out",
           G(baza + ".csr")},
          director_);
  Ruleaza({"openssl", "x509", "-req", "-in", G(baza + ".csr"), "-CA", G(certificat_), "-CAkey",
           G(cheie_), "-set_serial", Aleator64Hex(), "-days", "2", "-extfile", G(baza + ".ext"),
           "-out", G(baza + ".pem")},
          director_);
  return {baza + ".pem", cheieSemnatari_};
}

Semnatar AutoritateTest::EmiteServer(const std::string& nume, bool expirat) {
  const std::string baza = In(director_, "server-" + std::to_string(++emise_));
  ScrieFisierTest(baza + ".ext",
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=DNS:" +
                      nume + "\n");
  Ruleaza({"openssl", "req", "-new", "-key", G(cheieSemnatari_), "-subj", "/CN=" + Valoare(nume),
           "-out", G(baza + ".csr")},
          director_);
  // A validity of minus one day ends a day before it begins: expired, whatever else is checked.
  Ruleaza({"openssl", "x509", "-req", "-in", G(baza + ".csr"), "-CA", G(certificat_), "-CAkey",
           G(cheie_), "-set_serial", Aleator64Hex(), "-days", expirat ? "-1" : "2", "-extfile",
           G(baza + ".ext"), "-out", G(baza + ".pem")},
          director_);
  return {baza + ".pem", cheieSemnatari_};
}

Semnatar ServerAutosemnat(const std::string& director, const std::string& nume) {
  fs::create_directories(Cale(director));
  const std::string cheie = In(director, "autosemnat.key");
  const std::string certificat = In(director, "autosemnat.pem");
  Autosemnat(cheie, certificat, nume, {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"},
             {"subjectAltName=DNS:" + nume, "extendedKeyUsage=serverAuth"}, director);
  return {certificat, cheie};
}

std::string ImaginePeMinima(std::string_view continut) {
  if (continut.size() > 0x100) throw std::invalid_argument("conținut PE prea lung");
  std::string b(0x400, '\0');
  b[0] = 'M', b[1] = 'Z';
  Scrie32(b, 0x3C, 0x40);  // e_lfanew
  const std::size_t pe = 0x40;
  b.replace(pe, 4, std::string_view("PE\0\0", 4));
  Scrie16(b, pe + 4, 0x8664);  // x86-64
  Scrie16(b, pe + 6, 1);       // one section
  Scrie16(b, pe + 20, 0xF0);   // size of the optional header
  Scrie16(b, pe + 22, 0x22);   // executable, large-address aware
  const std::size_t o = pe + 24;
  Scrie16(b, o, 0x20B);        // PE32+
  b[o + 2] = 14;               // linker version
  Scrie32(b, o + 4, 0x200);    // size of code
  Scrie32(b, o + 16, 0x1000);  // entry point
  Scrie32(b, o + 20, 0x1000);  // base of code
  Scrie64(b, o + 24, 0x140000000ull);
  Scrie32(b, o + 32, 0x1000);  // section alignment
  Scrie32(b, o + 36, 0x200);   // file alignment
  Scrie16(b, o + 40, 6);       // operating system version
  Scrie16(b, o + 48, 6);       // subsystem version
  Scrie32(b, o + 56, 0x2000);  // size of image
  Scrie32(b, o + 60, 0x200);   // size of headers
  Scrie16(b, o + 68, 3);       // console subsystem
  Scrie16(b, o + 70, 0x8160);  // dynamic base, NX, terminal-server aware, high entropy
  Scrie64(b, o + 72, 0x100000);
  Scrie64(b, o + 80, 0x1000);
  Scrie64(b, o + 88, 0x100000);
  Scrie64(b, o + 96, 0x1000);
  Scrie32(b, o + 108, 16);  // data directories, all empty
  const std::size_t s = o + 0xF0;
  b.replace(s, 5, ".text");
  Scrie32(b, s + 8, std::uint32_t(0x10 + continut.size()));  // virtual size
  Scrie32(b, s + 12, 0x1000);                                // virtual address
  Scrie32(b, s + 16, 0x200);                                 // size of raw data
  Scrie32(b, s + 20, 0x200);                                 // pointer to raw data
  Scrie32(b, s + 36, 0x60000020);                            // code, execute, read
  b.replace(0x200, 3, "\x31\xC0\xC3");                       // xor eax, eax; ret
  b.replace(kPozitieContinutPe, continut.size(), continut);
  return b;
}

void SemneazaPe(const Semnatar& s, const std::string& din, const std::string& in) {
  Sterge(in);
  Ruleaza({"osslsigncode", "sign", "-certs", G(s.certificat), "-key", G(s.cheie), "-h", "sha256",
           "-in", G(din), "-out", G(in)},
          Text(Cale(in).parent_path()));
}

void SemneazaScript(const Semnatar& s, const std::string& din, const std::string& in) {
  const std::string copie = in + ".de-semnat.ps1";
  const std::string semnat = in + ".semnat.ps1";
  fs::copy_file(Cale(din), Cale(copie), fs::copy_options::overwrite_existing);
  Sterge(semnat);
  Ruleaza({"osslsigncode", "sign", "-certs", G(s.certificat), "-key", G(s.cheie), "-h", "sha256",
           "-in", G(copie), "-out", G(semnat)},
          Text(Cale(in).parent_path()));
  Sterge(copie);
  fs::rename(Cale(semnat), Cale(in));
}

// The store's update runs under one lock for all test processes; the hooks (a Java keystore)
// are skipped: they have no part in what is tested and double the time.
namespace {
constexpr const char* kActualizeaza =
    "flock /tmp/vidovurodore-ca-test.lock update-ca-certificates --hooksdir /nonexistent";
}

std::string InstaleazaCaDeTest(const std::string& certificat) {
  const std::string instalat = "/usr/local/share/ca-certificates/vidovurodore-test-" +
                               detaliu::MarcaProcesului() + Aleator64Hex().substr(2) + ".crt";
  // An authority left behind by a test process that was killed would stay trusted for ever:
  // those whose process has gone are taken out first.
  constexpr const char* kFaraResturi =
      "for f in /usr/local/share/ca-certificates/vidovurodore-test-p*-*.crt; do "
      "p=${f##*/vidovurodore-test-p}; p=${p%%-*}; "
      "if [ -f \"$f\" ] && [ ! -d \"/proc/$p\" ]; then rm -f \"$f\"; fi; done; ";
  Ruleaza({"sh", "-c",
           std::string("mkdir -p /usr/local/share/ca-certificates && { ") + kFaraResturi +
               "true; } && cp \"$1\" \"$2\" && " + kActualizeaza,
           "sh", G(certificat), instalat},
          Text(Cale(certificat).parent_path()));
  return instalat;
}

void StergeCaDeTest(const std::string& instalat) {
  DirectorTemporar lucru;
  Ruleaza({"sh", "-c", std::string("rm -f \"$1\" && ") + kActualizeaza, "sh", instalat},
          Text(lucru.cale()));
}

CaDeTestInstalata::~CaDeTestInstalata() {
  try {
    StergeCaDeTest(instalat_);
  } catch (const std::exception&) {
    // A destructor must not throw; the file name says where the leftover is.
  }
}

}  // namespace suport
