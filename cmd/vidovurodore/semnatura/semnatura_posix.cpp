// Publisher check on Linux: Authenticode signatures of PE files and of signed scripts, verified
// with OpenSSL against a trust store, then the same O and CN rule as on Windows.
#include "cmd/vidovurodore/semnatura/semnatura_posix.h"

#include <fcntl.h>
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cmd/vidovurodore/os/fd_posix.h"
#include "cmd/vidovurodore/semnatura/semnatura.h"
#include "platforma/base64.h"
#include "platforma/fisiere.h"
#include "platforma/utf8.h"

namespace vidovurodore {

using platforma::Eroare;
using platforma::Esec;
using platforma::Poate;

namespace {

template <auto Elibereaza>
struct Eliberare {
  template <class T>
  void operator()(T* p) const {
    Elibereaza(p);
  }
};
using Pkcs7 = std::unique_ptr<PKCS7, Eliberare<PKCS7_free>>;
using Depozit = std::unique_ptr<X509_STORE, Eliberare<X509_STORE_free>>;
using CtxDepozit = std::unique_ptr<X509_STORE_CTX, Eliberare<X509_STORE_CTX_free>>;
using CtxMd = std::unique_ptr<EVP_MD_CTX, Eliberare<EVP_MD_CTX_free>>;
using Bio = std::unique_ptr<BIO, Eliberare<BIO_free_all>>;
using SigX509 = std::unique_ptr<X509_SIG, Eliberare<X509_SIG_free>>;
using Obiect = std::unique_ptr<ASN1_OBJECT, Eliberare<ASN1_OBJECT_free>>;
// sk_X509_free is a macro: the stack is freed, the certificates it points to are the signature's.
struct EliberareStiva {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using Semnatari = std::unique_ptr<STACK_OF(X509), EliberareStiva>;

// Object identifiers of Authenticode.
constexpr std::string_view kOidContinutIndirect =
    "1.3.6.1.4.1.311.2.1.4";                                          // SpcIndirectDataContent
constexpr std::string_view kOidImaginePe = "1.3.6.1.4.1.311.2.1.15";  // SpcPeImageData
constexpr std::string_view kOidInfoSip = "1.3.6.1.4.1.311.2.1.30";    // SpcSipInfo (scripts)

// The reasons in OpenSSL's error queue of this thread, which is left empty.
std::string ErorileOpenSsl() {
  std::string text;
  while (const unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof(buf));
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text.empty() ? "eroare OpenSSL necunoscută" : text;
}

std::string TextOid(const ASN1_OBJECT* o) {
  char buf[128];
  const int n = OBJ_obj2txt(buf, sizeof(buf), o, 1);
  return n > 0 && n < int(sizeof(buf)) ? std::string(buf, n) : std::string();
}

std::uint32_t Le32(std::string_view b, std::size_t poz) {
  return std::uint32_t(std::uint8_t(b[poz])) | std::uint32_t(std::uint8_t(b[poz + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[poz + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[poz + 3])) << 24;
}
std::uint16_t Le16(std::string_view b, std::size_t poz) {
  return std::uint16_t(std::uint8_t(b[poz]) | std::uint8_t(b[poz + 1]) << 8);
}

// The bytes of a package are read in blocks of this size: a check holds one block of the file
// at a time, whatever the file's size, besides the signature itself.
constexpr std::size_t kBloc = 1 << 20;

// A package file read at chosen offsets.
class FisierPachet {
 public:
  [[nodiscard]] static Poate<FisierPachet> Deschide(const std::string& cale) {
    Fd fd(::open(cale.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return Esec(eroare("open", cale));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Esec(eroare("stat", cale));
    return FisierPachet(std::move(fd), cale, static_cast<std::uint64_t>(st.st_size));
  }

  std::uint64_t marime() const { return marime_; }

  // Exactly the `n` bytes at `poz`, which the caller knows to lie inside the file.
  [[nodiscard]] Poate<std::string> citeste(std::uint64_t poz, std::size_t n) const {
    std::string b;
    if (auto r = citesteIn(poz, n, b); !r) return Esec(r.error());
    return b;
  }

  // Hands the bytes [de, pana) to `ia`, a block at a time, all through one buffer.
  [[nodiscard]] Poate<void> parcurge(std::uint64_t de, std::uint64_t pana,
                                     const std::function<Poate<void>(std::string_view)>& ia) const {
    std::string bloc;
    for (std::uint64_t poz = de; poz < pana;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBloc, pana - poz));
      if (auto r = citesteIn(poz, n, bloc); !r) return r;
      if (auto r = ia(bloc); !r) return r;
      poz += n;
    }
    return {};
  }

 private:
  FisierPachet(Fd fd, std::string cale, std::uint64_t marime)
      : fd_(std::move(fd)), cale_(std::move(cale)), marime_(marime) {}

  // The `n` bytes at `poz` into `b`, whose room is kept for the next read.
  [[nodiscard]] Poate<void> citesteIn(std::uint64_t poz, std::size_t n, std::string& b) const {
    b.resize(n);
    std::size_t luat = 0;
    while (luat < n) {
      const ssize_t r =
          ::pread(fd_.get(), b.data() + luat, n - luat, static_cast<off_t>(poz + luat));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Esec(eroare("read", cale_));
      if (r == 0) return Esec("read " + cale_ + ": fișierul s-a scurtat în timpul citirii");
      luat += static_cast<std::size_t>(r);
    }
    return {};
  }

  static Eroare eroare(const char* operatie, const std::string& cale) {
    return platforma::EroareFisier(operatie, cale, std::error_code(errno, std::generic_category()));
  }

  Fd fd_;
  std::string cale_;
  std::uint64_t marime_;
};

// What a signed file holds: the bytes its signature covers and the signature itself.
struct FisierSemnat {
  // A PE file's covered stretches, in order, as [first, end) offsets; a script's text is
  // [0, the start of its signature block), hashed as UTF-16.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> acoperit;
  bool script = false;
  std::string der;           // the PKCS#7 SignedData
  std::string_view oidDate;  // the kind of data the signature must name
};

Eroare Nesemnat() {
  return Eroare("fișierul nu are semnătură");
}

// --- Security-critical: which bytes of a PE file the signature covers. Every offset is checked
// against the file's size before use.
[[nodiscard]] Poate<FisierSemnat> DesparteImaginePe(const FisierPachet& f) {
  const auto stricat = [](std::string ce) { return Esec("fișier PE deteriorat: " + ce); };
  const std::uint64_t marime = f.marime();
  if (marime < 64) return stricat("prea scurt");
  auto antet = f.citeste(0x3C, 4);
  if (!antet) return Esec(antet.error());
  const std::uint64_t antetPe = Le32(*antet, 0);
  if (antetPe + 24 + 2 > marime) return stricat("lipsește semnătura PE");
  auto semnaturaPe = f.citeste(antetPe, 4);
  if (!semnaturaPe) return Esec(semnaturaPe.error());
  if (*semnaturaPe != std::string_view("PE\0\0", 4)) return stricat("lipsește semnătura PE");
  const std::uint64_t optional = antetPe + 24;
  auto m = f.citeste(optional, 2);
  if (!m) return Esec(m.error());
  const std::uint16_t magic = Le16(*m, 0);
  if (magic != 0x10B && magic != 0x20B) return stricat("antet opțional necunoscut");
  const std::uint64_t plus = magic == 0x20B ? 16 : 0;
  const std::uint64_t sumaControl = optional + 64;
  const std::uint64_t numarDirectoare = optional + 92 + plus;
  const std::uint64_t intrareCertificate = optional + 96 + plus + 4 * 8;  // directory entry 4
  if (intrareCertificate + 8 > marime) return stricat("antet opțional trunchiat");
  auto numar = f.citeste(numarDirectoare, 4);
  if (!numar) return Esec(numar.error());
  if (Le32(*numar, 0) < 5) return Esec(Nesemnat());

  auto intrare = f.citeste(intrareCertificate, 8);
  if (!intrare) return Esec(intrare.error());
  const std::uint64_t inceput = Le32(*intrare, 0);
  const std::uint64_t lungime = Le32(*intrare, 4);
  if (inceput == 0 && lungime == 0) return Esec(Nesemnat());
  // Anything after the certificate table would be covered by no hash.
  if (inceput < intrareCertificate + 8 || lungime < 8 || inceput + lungime != marime) {
    return Esec("tabela certificatelor nu se încheie la sfârșitul fișierului");
  }
  // Only the first WIN_CERTIFICATE entry is examined.
  auto certificat = f.citeste(inceput, 8);
  if (!certificat) return Esec(certificat.error());
  const std::uint32_t lungimeIntrare = Le32(*certificat, 0);
  const std::uint16_t revizie = Le16(*certificat, 4);
  const std::uint16_t tip = Le16(*certificat, 6);
  if (revizie != 0x0200 || tip != 0x0002 || lungimeIntrare < 8 || lungimeIntrare > lungime) {
    return Esec("tabela certificatelor nu începe cu o semnătură PKCS#7");
  }

  FisierSemnat s;
  s.acoperit = {
      {0, sumaControl}, {sumaControl + 4, intrareCertificate}, {intrareCertificate + 8, inceput}};
  auto der = f.citeste(inceput + 8, lungimeIntrare - 8);
  if (!der) return Esec(der.error());
  s.der = std::move(*der);
  s.oidDate = kOidImaginePe;
  return s;
}
// --- End of the security-critical part.

// A script's text as osslsigncode hashes it: UTF-8 turned into UTF-16LE, each invalid byte
// becoming U+FFFD on its own. Fed in pieces: a character split between two pieces is decoded
// whole, as it would be in one piece.
class Utf16Le {
 public:
  // The UTF-16LE of `t` after what came before, up to a character that may go on in the next
  // piece; `ultima` ends the text.
  std::string adauga(std::string_view t, bool ultima) {
    rest_.append(t);
    std::string r;
    r.reserve(rest_.size() * 2);
    const auto unitate = [&](std::uint32_t u) {
      r += char(u & 0xFF);
      r += char(u >> 8);
    };
    const std::string_view text = rest_;
    std::size_t i = 0;
    // No sequence is longer than 4 bytes, so what can be decided with 4 bytes in view is
    // decided as it would be with the whole text in view.
    while (i < text.size() && (ultima || text.size() - i >= 4)) {
      const auto car = platforma::PrimulCaracter(text.substr(i));
      std::uint32_t rune = car ? car->cod : 0xFFFD;
      const std::size_t lungime = car ? car->lungime : 1;
      if (rune >= 0x10000) {
        rune -= 0x10000;
        unitate(0xD800 | (rune >> 10));
        unitate(0xDC00 | (rune & 0x3FF));
      } else {
        unitate(rune);
      }
      i += lungime;
    }
    rest_.erase(0, i);
    return r;
  }

 private:
  std::string rest_;
};

// The first place where `cautat` occurs in the file; the file's size when it does not.
[[nodiscard]] Poate<std::uint64_t> Cauta(const FisierPachet& f, std::string_view cautat) {
  std::string fereastra;  // the end of the previous block, where a match may begin, and a block
  std::uint64_t inceputFereastra = 0;
  for (std::uint64_t poz = 0; poz < f.marime();) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBloc, f.marime() - poz));
    auto b = f.citeste(poz, n);
    if (!b) return Esec(b.error());
    poz += n;
    fereastra += *b;
    if (const auto p = fereastra.find(cautat); p != std::string::npos) return inceputFereastra + p;
    const std::size_t pastrat = std::min(fereastra.size(), cautat.size() - 1);
    inceputFereastra += fereastra.size() - pastrat;
    fereastra.erase(0, fereastra.size() - pastrat);
  }
  return f.marime();
}

// --- Security-critical: a script's signature block. Only the exact form osslsigncode writes is
// taken, ending the file, so no command can hide in or after it.
[[nodiscard]] Poate<FisierSemnat> DesparteScript(const FisierPachet& f) {
  constexpr std::string_view kInceput = "\r\n# SIG # Begin signature block\r\n";
  constexpr std::string_view kSfarsit = "# SIG # End signature block\r\n";
  auto poz = Cauta(f, kInceput);
  if (!poz) return Esec(poz.error());
  if (*poz == f.marime()) return Esec(Nesemnat());
  const auto stricat = [] { return Esec("blocul semnăturii scriptului e deteriorat"); };

  auto text = f.citeste(*poz + kInceput.size(), f.marime() - *poz - kInceput.size());
  if (!text) return Esec(text.error());
  std::string_view bloc = *text;
  if (!bloc.ends_with(kSfarsit)) return stricat();
  bloc.remove_suffix(kSfarsit.size());
  std::string base64;
  while (!bloc.empty()) {
    const std::size_t capat = bloc.find("\r\n");
    if (capat == std::string_view::npos) return stricat();
    std::string_view linie = bloc.substr(0, capat);
    bloc.remove_prefix(capat + 2);
    if (!linie.starts_with("# ") || linie.size() == 2) return stricat();
    linie.remove_prefix(2);
    for (const char c : linie) {
      const bool litera =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!litera && c != '+' && c != '/' && c != '=') return stricat();
    }
    base64 += linie;
  }
  auto der = platforma::DecodeazaBase64(base64);
  if (!der) return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", der.error()));

  FisierSemnat s;
  s.script = true;
  s.acoperit = {{0, *poz}};
  s.der = std::move(*der);
  s.oidDate = kOidInfoSip;
  return s;
}
// --- End of the security-critical part.

[[nodiscard]] Poate<FisierSemnat> DesparteFisierul(const FisierPachet& f) {
  // By content, not by name: installers arrive under any name.
  if (f.marime() >= 2) {
    auto inceput = f.citeste(0, 2);
    if (!inceput) return Esec(inceput.error());
    if (*inceput == "MZ") return DesparteImaginePe(f);
  }
  return DesparteScript(f);
}

// The SpcIndirectDataContent that the signature signs: what it names and the digest it holds.
struct ContinutIndirect {
  std::string oidDate;
  const EVP_MD* md = nullptr;
  std::string amprenta;
  std::string_view semnat;  // the content's value without its header, over which the signer's
                            // messageDigest attribute is computed
};

[[nodiscard]] Poate<ContinutIndirect> CitesteContinutul(const PKCS7* p7) {
  const auto stricat = [](std::string ce) {
    return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", Eroare(std::move(ce))));
  };
  const PKCS7* continut = p7->d.sign->contents;
  if (continut == nullptr || continut->type == nullptr ||
      TextOid(continut->type) != kOidContinutIndirect || continut->d.other == nullptr ||
      continut->d.other->type != V_ASN1_SEQUENCE || continut->d.other->value.sequence == nullptr) {
    return stricat("nu e o semnătură Authenticode");
  }
  const ASN1_STRING* secventa = continut->d.other->value.sequence;
  const unsigned char* p = secventa->data;
  long lungime = 0;
  int tag = 0, clasa = 0;
  if (ASN1_get_object(&p, &lungime, &tag, &clasa, secventa->length) != V_ASN1_CONSTRUCTED ||
      tag != V_ASN1_SEQUENCE) {
    ERR_clear_error();
    return stricat("conținutul semnat e deteriorat");
  }
  ContinutIndirect c;
  c.semnat = std::string_view(reinterpret_cast<const char*>(p), std::size_t(lungime));
  const unsigned char* const capat = p + lungime;

  // data: SEQUENCE { type OBJECT IDENTIFIER, value ANY OPTIONAL }
  const unsigned char* q = p;
  long lungimeDate = 0;
  if (ASN1_get_object(&q, &lungimeDate, &tag, &clasa, capat - p) != V_ASN1_CONSTRUCTED ||
      tag != V_ASN1_SEQUENCE) {
    ERR_clear_error();
    return stricat("conținutul semnat e deteriorat");
  }
  const unsigned char* dupaDate = q + lungimeDate;
  Obiect tip(d2i_ASN1_OBJECT(nullptr, &q, lungimeDate));
  if (!tip) return stricat(ErorileOpenSsl());
  c.oidDate = TextOid(tip.get());

  // messageDigest: DigestInfo, which has the shape of X509_SIG
  const unsigned char* d = dupaDate;
  SigX509 rezumat(d2i_X509_SIG(nullptr, &d, capat - dupaDate));
  if (!rezumat) return stricat(ErorileOpenSsl());
  const X509_ALGOR* algoritm = nullptr;
  const ASN1_OCTET_STRING* valoare = nullptr;
  X509_SIG_get0(rezumat.get(), &algoritm, &valoare);
  const ASN1_OBJECT* oidAlgoritm = nullptr;
  X509_ALGOR_get0(&oidAlgoritm, nullptr, nullptr, algoritm);
  switch (OBJ_obj2nid(oidAlgoritm)) {
    case NID_sha1:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
      c.md = EVP_get_digestbynid(OBJ_obj2nid(oidAlgoritm));
      break;
    default:
      return stricat("algoritm de rezumat neacceptat " + TextOid(oidAlgoritm));
  }
  c.amprenta.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(valoare)),
                    std::size_t(ASN1_STRING_length(valoare)));
  return c;
}

// The digest of what the signature covers, read from the file a block at a time.
[[nodiscard]] Poate<std::string> Amprenta(const EVP_MD* md, const FisierPachet& f,
                                          const FisierSemnat& s) {
  CtxMd ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return Esec(ErorileOpenSsl());
  const auto adauga = [&](std::string_view b) -> Poate<void> {
    if (EVP_DigestUpdate(ctx.get(), b.data(), b.size()) != 1) return Esec(ErorileOpenSsl());
    return {};
  };
  for (const auto& [de, pana] : s.acoperit) {
    Utf16Le utf16;
    std::uint64_t citit = de;
    auto r = f.parcurge(de, pana, [&](std::string_view b) -> Poate<void> {
      citit += b.size();
      if (!s.script) return adauga(b);
      return adauga(utf16.adauga(b, citit == pana));
    });
    if (!r) return Esec(r.error());
  }
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), buf, &n) != 1) return Esec(ErorileOpenSsl());
  return std::string(reinterpret_cast<const char*>(buf), n);
}

// --- Security-critical: the signer's chain must end at an authority of the store, and the
// signer must be allowed to sign code.
[[nodiscard]] Poate<void> VerificaLantul(PKCS7* p7, X509_STORE* depozit) {
  Semnatari semnatari(PKCS7_get0_signers(p7, nullptr, 0));
  if (!semnatari || sk_X509_num(semnatari.get()) == 0) {
    return Esec("semnătura nu are certificatul semnatarului: " + ErorileOpenSsl());
  }
  for (int i = 0; i < sk_X509_num(semnatari.get()); ++i) {
    X509* cert = sk_X509_value(semnatari.get(), i);
    CtxDepozit ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), depozit, cert, p7->d.sign->cert) != 1) {
      return Esec(ErorileOpenSsl());
    }
    if (X509_verify_cert(ctx.get()) != 1) {
      const int cod = X509_STORE_CTX_get_error(ctx.get());
      ERR_clear_error();
      return Esec(std::string("lanțul certificatului semnatarului nu se verifică: ") +
                  X509_verify_cert_error_string(cod));
    }
    if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) != 0 &&
        (X509_get_extended_key_usage(cert) & XKU_CODE_SIGN) == 0) {
      return Esec("certificatul semnatarului nu e pentru semnarea codului");
    }
  }
  return {};
}

// A store read only when it is needed.
using DepozitLaNevoie = std::function<Poate<Depozit>()>;

// The trust half: the signature belongs to these very bytes and its signer is trusted, by
// `depozit` or, when that finds no chain and `complet` is given, by the store it makes. Returns
// the signature for the reading of the signer.
[[nodiscard]] Poate<Pkcs7> verificaIncrederea(const FisierPachet& f, X509_STORE* depozit,
                                              const DepozitLaNevoie& complet) {
  auto fisier = DesparteFisierul(f);
  if (!fisier) return Esec(fisier.error());

  const auto* p = reinterpret_cast<const unsigned char*>(fisier->der.data());
  Pkcs7 p7(d2i_PKCS7(nullptr, &p, long(fisier->der.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr) {
    return Esec(Eroare::Inveleste("semnătura nu se poate citi: ", Eroare(ErorileOpenSsl())));
  }
  auto continut = CitesteContinutul(p7.get());
  if (!continut) return Esec(continut.error());
  if (continut->oidDate != fisier->oidDate) {
    return Esec("semnătura e pentru alt fel de fișier (" + continut->oidDate + ")");
  }

  auto amprenta = Amprenta(continut->md, f, *fisier);
  if (!amprenta) return Esec(amprenta.error());
  if (*amprenta != continut->amprenta) {
    return Esec("conținutul fișierului nu se potrivește cu semnătura");
  }

  // The signature over the content; the chain is checked next, on its own, for a clear reason.
  Bio date(BIO_new_mem_buf(continut->semnat.data(), int(continut->semnat.size())));
  if (!date || PKCS7_verify(p7.get(), nullptr, depozit, date.get(), nullptr, PKCS7_NOVERIFY) != 1) {
    return Esec("semnătura nu se verifică: " + ErorileOpenSsl());
  }
  auto lant = VerificaLantul(p7.get(), depozit);
  if (!lant && complet) {
    auto tot = complet();
    if (!tot) return Esec(tot.error());
    lant = VerificaLantul(p7.get(), tot->get());
  }
  if (!lant) return Esec(lant.error());
  return p7;
}
// --- End of the security-critical part.

// One attribute of the certificate's subject by its dotted identifier; empty when absent.
std::string atributCertificat(X509* cert, const char* oid) {
  Obiect obiect(OBJ_txt2obj(oid, 1));
  const X509_NAME* nume = X509_get_subject_name(cert);
  const int i = obiect ? X509_NAME_get_index_by_OBJ(nume, obiect.get(), -1) : -1;
  if (i < 0) return {};
  unsigned char* utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nume, i)));
  if (n < 0) {
    ERR_clear_error();
    return {};
  }
  std::string text(reinterpret_cast<const char*>(utf8), std::size_t(n));
  OPENSSL_free(utf8);
  return text.substr(0, text.find('\0'));  // as Windows reads it, up to the first NUL
}

[[nodiscard]] Poate<Semnatar> semnatarulSemnaturii(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* info = PKCS7_get_signer_info(p7);
  if (info == nullptr || sk_PKCS7_SIGNER_INFO_num(info) == 0) {
    return Esec("semnatarul nu se poate citi: semnătura nu are niciun semnatar");
  }
  // Only the first signer is examined, as on Windows.
  const PKCS7_ISSUER_AND_SERIAL* id = sk_PKCS7_SIGNER_INFO_value(info, 0)->issuer_and_serial;
  X509* cert = id == nullptr
                   ? nullptr
                   : X509_find_by_issuer_and_serial(p7->d.sign->cert, id->issuer, id->serial);
  if (cert == nullptr) {
    return Esec(Eroare::Inveleste(
        "certificatul semnatarului lipsește din semnătură: ",
        Eroare("niciun certificat al semnăturii nu are emitentul și seria semnatarului")));
  }
  return Semnatar{atributCertificat(cert, "2.5.4.10"), atributCertificat(cert, "2.5.4.3")};
}

[[nodiscard]] Poate<void> verificaCuDepozit(const std::string& cale, X509_STORE* depozit,
                                            const DepozitLaNevoie& complet = nullptr) {
  ERR_clear_error();
  if (auto r = verificaCaleaPachetului(cale); !r) return Esec(faraIncredere(r.error()));
  auto fisier = FisierPachet::Deschide(cale);
  if (!fisier) return Esec(faraIncredere(fisier.error()));
  auto p7 = verificaIncrederea(*fisier, depozit, complet);
  if (!p7) return Esec(faraIncredere(p7.error()));
  auto semnatar = semnatarulSemnaturii(p7->get());
  if (!semnatar) return Esec(semnatar.error());
  return verificaSemnatarul(*semnatar);
}

// The system's store at the locations OpenSSL was built with: its folder of certificates named by
// their subject's hash, and with `cuFisierul` its bundle file too. X509_STORE_set_default_paths
// would also take SSL_CERT_FILE and SSL_CERT_DIR from the environment, and the store that decides
// what runs as root must not be chosen by the environment.
[[nodiscard]] Poate<Depozit> DepozitulSistemului(bool cuFisierul) {
  Depozit depozit(X509_STORE_new());
  if (!depozit) return Esec(Eroare(ErorileOpenSsl()));
  if (cuFisierul && X509_STORE_load_file(depozit.get(), X509_get_default_cert_file()) != 1) {
    ERR_clear_error();
  }
  if (X509_STORE_load_path(depozit.get(), X509_get_default_cert_dir()) != 1) ERR_clear_error();
  return depozit;
}

}  // namespace

Poate<void> verificaSemnaturaOS(const std::string& cale) {
  // The folder first: a chain reads from it only the few authorities it names. The bundle file is
  // read whole, at a cost near that of hashing a package of tens of MiB, and only when the
  // folder completes no chain; what either trusts is trusted, as before.
  auto depozit = DepozitulSistemului(false);
  if (!depozit) return Esec(faraIncredere(depozit.error()));
  return verificaCuDepozit(cale, depozit->get(), [] { return DepozitulSistemului(true); });
}

Poate<void> verificaSemnaturaCuAutoritati(const std::string& cale, const std::string& autoritati) {
  Depozit depozit(X509_STORE_new());
  if (!depozit || X509_STORE_load_file(depozit.get(), autoritati.c_str()) != 1) {
    return Esec(faraIncredere(
        Eroare("autoritățile din " + autoritati + " nu se pot încărca: " + ErorileOpenSsl())));
  }
  return verificaCuDepozit(cale, depozit.get());
}

}  // namespace vidovurodore
