// Key pairs, the private key file, and public keys given on the command line.
#include "cmd/vidovurodore-publica/chei.h"

#include <algorithm>

#include "platforma/base64.h"
#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text.h"

namespace vidovurodore::publica {

using platforma::CheieEd25519;
using platforma::Eroare;
using platforma::Esec;

std::string CheieB64(const actualizare::CheiePublica& cheie) {
  return platforma::CodeazaBase64(
      std::string_view(reinterpret_cast<const char*>(cheie.data()), cheie.size()));
}

Poate<std::string> FaChei(const std::string& fisier) {
  auto cheie = CheieEd25519::Genereaza();
  if (!cheie) return Esec(cheie.error());
  std::string pem = cheie->Pem();
  auto scris = platforma::ScrieSecretNou(fisier, pem);
  platforma::StergeSecret(pem);
  if (!scris) return Esec(Eroare::Inveleste("cheia privată nu s-a scris: ", scris.error()));
  return CheieB64(cheie->publica());
}

Poate<CheieEd25519> CitesteCheia(const std::string& fisier) {
  auto pem = platforma::CitesteFisier(fisier);
  if (!pem) return Esec(Eroare::Inveleste("cheia privată nu se poate citi: ", pem.error()));
  auto cheie = CheieEd25519::DinPem(*pem);
  platforma::StergeSecret(*pem);
  if (!cheie) {
    return Esec(
        Eroare::Inveleste("cheia privată din " + fisier + " nu se poate folosi: ", cheie.error()));
  }
  return cheie;
}

Poate<std::vector<actualizare::CheiePublica>> CheiPubliceDin(
    const std::vector<std::string>& texte) {
  std::vector<actualizare::CheiePublica> chei;
  for (const auto& cuvant : texte) {
    for (const auto bucata : platforma::Desparte(cuvant, ";")) {
      const std::string_view text = platforma::Curata(bucata);
      if (text.empty()) continue;
      auto octeti = platforma::DecodeazaBase64(text);
      if (!octeti || octeti->size() != 32) {
        return Esec("cheie publică invalidă: " + platforma::Citat(text) +
                    " (trebuie 32 de octeți în base64, 44 de caractere)");
      }
      actualizare::CheiePublica k;
      std::copy_n(reinterpret_cast<const std::uint8_t*>(octeti->data()), k.size(), k.begin());
      chei.push_back(k);
    }
  }
  if (chei.empty()) return Esec("nicio cheie publică");
  return chei;
}

}  // namespace vidovurodore::publica
