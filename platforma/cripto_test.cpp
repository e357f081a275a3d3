// SHA-256 and Ed25519 against published vectors, tampered inputs and signatures made here.
#include "platforma/cripto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/suport/semnare.h"

namespace {

using platforma::Hex;
using platforma::Sha256;
using platforma::VerificaEd25519;

std::vector<std::uint8_t> DinHex(std::string_view h) {
  auto cifra = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<std::uint8_t> r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    r.push_back(static_cast<std::uint8_t>(cifra(h[i]) << 4 | cifra(h[i + 1])));
  }
  return r;
}

template <std::size_t N>
std::array<std::uint8_t, N> Fix(std::string_view h) {
  const auto v = DinHex(h);
  EXPECT_EQ(v.size(), N) << h;
  std::array<std::uint8_t, N> a{};
  std::copy_n(v.begin(), std::min(N, v.size()), a.begin());
  return a;
}

std::string Text(std::span<const std::uint8_t> o) {
  return std::string(o.begin(), o.end());
}

// ---- SHA-256 ----

// Feeds `intrare` in pieces whose sizes cycle through `bucati` (0 included: an empty
// piece must change nothing).
std::string AmprentaPeBucati(std::string_view intrare, const std::vector<std::size_t>& bucati) {
  Sha256 h;
  for (std::size_t i = 0; !intrare.empty(); ++i) {
    const std::size_t n = std::min(bucati[i % bucati.size()], intrare.size());
    h.adauga(intrare.substr(0, n));
    intrare.remove_prefix(n);
  }
  auto a = h.termina();
  EXPECT_TRUE(a.has_value()) << (a ? "" : a.error().text());
  return a ? Hex(*a) : "";
}

struct CazSha {
  const char* nume;
  std::string intrare;
  const char* amprenta;
};

TEST(Sha256, VectoriPublicatiIntregiSiPeBucati) {
  const CazSha cazuri[] = {
      {"gol", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 biti", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 biti",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"un milion de a", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Piece sizes around the 64-byte block and far from it.
  const std::vector<std::vector<std::size_t>> impartiri = {
      {std::string::npos}, {1}, {0, 7, 63, 64, 65, 4093}, {100'003, 1}};
  for (const auto& c : cazuri) {
    for (const auto& bucati : impartiri) {
      SCOPED_TRACE(std::string(c.nume) + ", prima bucată " + std::to_string(bucati[0]));
      if (bucati == std::vector<std::size_t>{1} && c.intrare.size() > 1000) continue;
      EXPECT_EQ(AmprentaPeBucati(c.intrare, bucati), c.amprenta);
    }
  }
}

TEST(Sha256, MutareaPastreazaStareaSiAmprentaSeIaOSinguraData) {
  Sha256 a;
  a.adauga("ab");
  Sha256 b = std::move(a);
  b.adauga("c");
  auto d = b.termina();
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(Hex(*d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A second digest would silently be that of a reset or garbage state.
  b.adauga("abc");
  EXPECT_FALSE(b.termina().has_value());
}

TEST(Cripto, HexScrieCifreMiciCuZerourileDinFata) {
  const std::uint8_t o[] = {0x00, 0x01, 0x7f, 0x80, 0xa9, 0xfe, 0xff};
  EXPECT_EQ(Hex(o), "00017f80a9feff");
  EXPECT_EQ(Hex({}), "");
}

// ---- Ed25519 ----

struct VectorRfc {
  const char* nume;
  const char* samanta;
  const char* publica;
  const char* mesaj;
  const char* semnatura;
};

// RFC 8032, section 7.1.
const VectorRfc kVectori[] = {
    {"TEST1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
     "1cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613"
     "d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760"
     "984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST1024", "f5e5767cf153319517630f226876b86c8160cc583bc013744c6bf255f5cc0ee5",
     "278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e",
     "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98fa6e264bf09efe12ee50f8f5"
     "4e9f77b1e355f6c50544e23fb1433ddf73be84d879de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37"
     "c93a1b270b20329d658675fc6ea534e0810a4432826bf58c941efb65d57a338bbd2e26640f89ffbc1a858efc"
     "b8550ee3a5e1998bd177e93a7363c344fe6b199ee5d02e82d522c4feba15452f80288a821a579116ec6dad2b"
     "3b310da903401aa62100ab5d1a36553e06203b33890cc9b832f79ef80560ccb9a39ce767967ed628c6ad573c"
     "b116dbefefd75499da96bd68a8a97b928a8bbc103b6621fcde2beca1231d206be6cd9ec7aff6f6c94fcd7204"
     "ed3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed185ce81bd84359d44254d95629e9855a94a7c1958"
     "d1f8ada5d0532ed8a5aa3fb2d17ba70eb6248e594e1a2297acbbb39d502f1a8c6eb6f1ce22b3de1a1f40cc24"
     "554119a831a9aad6079cad88425de6bde1a9187ebb6092cf67bf2b13fd65f27088d78b7e883c8759d2c4f5c6"
     "5adb7553878ad575f9fad878e80a0c9ba63bcbcc2732e69485bbc9c90bfbd62481d9089beccf80cfe2df16a2"
     "cf65bd92dd597b0707e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a46128bab27af87a"
     "71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51addd3b75a2b1ae0784504df543af8969b"
     "e3ea7082ff7fc9888c144da2af58429ec96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9"
     "b47acdb751fb73e666c6c655ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c42f58c30c04aafdb"
     "038dda0847dd988dcda6f3bfd15c4b4c4525004aa06eeff8ca61783aacec57fb3d1f92b0fe2fd1a85f672451"
     "7b65e614ad6808d6f6ee34dff7310fdc82aebfd904b01e1dc54b2927094b2db68d6f903b68401adebf5a7e08"
     "d78ff4ef5d63653a65040cf9bfd4aca7984a74d37145986780fc0b16ac451649de6188a7dbdf191f64b5fc5e"
     "2ab47b57f7f7276cd419c17a3ca8e1b939ae49e488acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d"
     "5011fd2dcc5600a32ef5b52a1ecc820e308aa342721aac0943bf6686b64b2579376504ccc493d97e6aed3fb0"
     "f9cd71a43dd497f01f17c0e2cb3797aa2a2f256656168e6c496afc5fb93246f6b1116398a346f1a641f3b041"
     "e989f7914f90cc2c7fff357876e506b50d334ba77c225bc307ba537152f3f1610e4eafe595f6d9d90d11faa9"
     "33a15ef1369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb68606937380db2eaaa707b4c4185"
     "c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c0618983f8741c5ef68d3a101e8a3b8cac60c905c"
     "15fc910840b94c00a0b9d0",
     "0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23"
     "c436d94b5e8fcd4f681e30a6ac00a9704a188a03"},
};

struct Caz {
  std::string nume;
  std::array<std::uint8_t, 32> publica;
  std::string mesaj;
  std::array<std::uint8_t, 64> semnatura;
};

std::vector<Caz> CazuriRfc() {
  std::vector<Caz> r;
  for (const auto& v : kVectori) {
    r.push_back({v.nume, Fix<32>(v.publica), Text(DinHex(v.mesaj)), Fix<64>(v.semnatura)});
  }
  return r;
}

bool Verifica(const Caz& c) {
  return VerificaEd25519(c.publica, c.mesaj, c.semnatura);
}

TEST(Ed25519, VectoriiRfc8032Trec) {
  for (const auto& c : CazuriRfc()) {
    SCOPED_TRACE(c.nume);
    EXPECT_TRUE(Verifica(c));
  }
}

// S + L, with L the order of the base point: the same scalar modulo L, so a verifier
// that skips the S < L check accepts this second form of a valid signature.
void AdaugaOrdinul(std::array<std::uint8_t, 64>& s) {
  const auto l = Fix<32>("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  unsigned transport = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned suma = s[32 + i] + l[i] + transport;
    s[32 + i] = static_cast<std::uint8_t>(suma);
    transport = suma >> 8;
  }
}

TEST(Ed25519, RespingeOriceAlterare) {
  const auto rfc = CazuriRfc();
  const std::vector<std::pair<const char*, std::function<void(Caz&, std::size_t)>>> alterari = {
      {"un bit din mesaj",
       [](Caz& c, std::size_t) {
         if (c.mesaj.empty()) {
           c.mesaj = "x";
         } else {
           c.mesaj[c.mesaj.size() / 2] ^= 0x01;
         }
       }},
      {"mesaj cu un octet în plus", [](Caz& c, std::size_t) { c.mesaj += '\0'; }},
      {"un bit din R", [](Caz& c, std::size_t) { c.semnatura[3] ^= 0x10; }},
      {"un bit din S", [](Caz& c, std::size_t) { c.semnatura[40] ^= 0x01; }},
      {"S + L", [](Caz& c, std::size_t) { AdaugaOrdinul(c.semnatura); }},
      {"cheia altui vector",
       [&rfc](Caz& c, std::size_t i) { c.publica = rfc[(i + 1) % rfc.size()].publica; }},
  };
  for (std::size_t i = 0; i < rfc.size(); ++i) {
    for (const auto& [nume, altereaza] : alterari) {
      SCOPED_TRACE(rfc[i].nume + ": " + nume);
      Caz c = rfc[i];
      altereaza(c, i);
      EXPECT_FALSE(Verifica(c));
    }
  }
}

// The signing helper other tests rely on must produce exactly the published values.
TEST(Ed25519, SemnareaDeTestReproduceVectorii) {
  for (const auto& v : kVectori) {
    SCOPED_TRACE(v.nume);
    const auto p = suport::PerecheDinSamanta(Fix<32>(v.samanta));
    EXPECT_EQ(Hex(p.publica), v.publica);
    EXPECT_EQ(Hex(suport::Semneaza(p, Text(DinHex(v.mesaj)))), v.semnatura);
  }
  const auto p1 = suport::PerecheDinSamanta(Fix<32>(kVectori[0].samanta));
  EXPECT_EQ(suport::CheieB64(p1), "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
  EXPECT_EQ(
      suport::SemnaturaB64(p1, ""),
      "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==");
}

// Fresh random keys and messages of every size a manifest can have, up to 1 MiB.
TEST(Ed25519, SemnaturiFacuteAiciTrecDoarCuMesajulSiCheiaLor) {
  const auto p = suport::GenereazaPereche();
  const auto alta = suport::GenereazaPereche();
  ASSERT_NE(p.publica, alta.publica);
  for (std::size_t marime :
       {std::size_t{0}, std::size_t{1}, std::size_t{65'537}, std::size_t{1} << 20}) {
    SCOPED_TRACE(marime);
    std::string mesaj(marime, '\0');
    for (std::size_t i = 0; i < marime; ++i) mesaj[i] = static_cast<char>(i * 131 + 7);
    const auto s = suport::Semneaza(p, mesaj);
    EXPECT_TRUE(VerificaEd25519(p.publica, mesaj, s));
    EXPECT_FALSE(VerificaEd25519(alta.publica, mesaj, s));
    if (marime > 0) {
      mesaj.back() ^= 0x01;
      EXPECT_FALSE(VerificaEd25519(p.publica, mesaj, s));
    }
  }
}

// ---- Private keys and signing ----

using platforma::CheieEd25519;

// RFC 8410, section 10.3, and the public key of section 10.1 that belongs to it.
constexpr const char* kPemRfc8410 =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEINTuctv5E1hK1bbY8fdp+K06/nwoy/HU++CXqI9EdVhC\n"
    "-----END PRIVATE KEY-----\n";
constexpr const char* kPublicaRfc8410 =
    "19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1";

TEST(CheieEd25519, SemneazaCaVectoriiRfc8032) {
  for (const auto& v : kVectori) {
    SCOPED_TRACE(v.nume);
    auto k = CheieEd25519::DinSamanta(Fix<32>(v.samanta));
    ASSERT_TRUE(k) << k.error().text();
    EXPECT_EQ(Hex(k->publica()), v.publica);
    auto s = k->semneaza(Text(DinHex(v.mesaj)));
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(Hex(*s), v.semnatura);
  }
}

TEST(CheieEd25519, PemulPkcs8SeCitesteSiSeScrieLaFel) {
  auto k = CheieEd25519::DinPem(kPemRfc8410);
  ASSERT_TRUE(k) << k.error().text();
  EXPECT_EQ(Hex(k->publica()), kPublicaRfc8410);
  EXPECT_EQ(k->Pem(), kPemRfc8410);
  // Windows line ends, blanks and text around the block, as files carry them.
  std::string altfel = "cheia editorului\r\n";
  for (const char c : std::string_view(kPemRfc8410)) {
    if (c == '\n') altfel += '\r';
    altfel += c;
  }
  auto k2 = CheieEd25519::DinPem(altfel + "  \n");
  ASSERT_TRUE(k2) << k2.error().text();
  EXPECT_EQ(k2->publica(), k->publica());
}

TEST(CheieEd25519, CheiNoiSemneazaCeVerificaClientul) {
  auto a = CheieEd25519::Genereaza();
  auto b = CheieEd25519::Genereaza();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->publica(), b->publica());
  auto citita = CheieEd25519::DinPem(a->Pem());
  ASSERT_TRUE(citita) << citita.error().text();
  EXPECT_EQ(citita->publica(), a->publica());
  const std::string mesaj(1 << 20, 'm');
  auto s = citita->semneaza(mesaj);
  ASSERT_TRUE(s);
  EXPECT_TRUE(VerificaEd25519(a->publica(), mesaj, *s));
  EXPECT_FALSE(VerificaEd25519(b->publica(), mesaj, *s));

  // A moved-from key holds no seed any more.
  const std::string pem = a->Pem();
  CheieEd25519 mutata = std::move(*a);
  EXPECT_EQ(mutata.Pem(), pem);
  const std::array<std::uint8_t, 32> zero{};
  auto goala = CheieEd25519::DinSamanta(zero);
  ASSERT_TRUE(goala);
  EXPECT_EQ(a->Pem(), goala->Pem());
}

TEST(CheieEd25519, PemStricatERefuzatFaraSaArateCheia) {
  const std::string corp = "MC4CAQAwBQYDK2VwBCIEINTuctv5E1hK1bbY8fdp+K06/nwoy/HU++CXqI9EdVhC";
  const auto bloc = [](const std::string& eticheta, const std::string& b64) {
    return "-----BEGIN " + eticheta + "-----\n" + b64 + "\n-----END " + eticheta + "-----\n";
  };
  const auto b64 = [](std::vector<std::uint8_t> o) { return suport::Base64(o); };
  auto der = DinHex("302e020100300506032b657004220420" + std::string(64, '1'));
  auto x25519 = der;
  x25519[11] = 0x6e;  // 1.3.101.110
  auto scurt = der;
  scurt.pop_back();
  const struct {
    const char* nume;
    std::string pem;
    const char* eroare;
  } cazuri[] = {
      {"gol", "", "nu e un bloc PEM \"PRIVATE KEY\""},
      {"cheie publică", bloc("PUBLIC KEY", corp), "nu e un bloc PEM \"PRIVATE KEY\""},
      {"fără sfârșit", "-----BEGIN PRIVATE KEY-----\n" + corp + "\n",
       "nu e un bloc PEM \"PRIVATE KEY\""},
      {"criptată", bloc("ENCRYPTED PRIVATE KEY", corp),
       "cheia privată e criptată cu o parolă; trebuie o cheie necriptată"},
      {"base64 stricat", bloc("PRIVATE KEY", corp.substr(1)), "blocul PEM nu e base64 valid"},
      {"X25519", bloc("PRIVATE KEY", b64(x25519)), "nu e o cheie privată Ed25519 în forma PKCS#8"},
      {"un octet lipsă", bloc("PRIVATE KEY", b64(scurt)),
       "nu e o cheie privată Ed25519 în forma PKCS#8"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    auto k = CheieEd25519::DinPem(c.pem);
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error().text(), c.eroare);
  }
}

}  // namespace
