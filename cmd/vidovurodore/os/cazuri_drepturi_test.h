// The table that both builds' tests of the folder and file checks run through, and the verdict
// check they share with the tests of the descriptors' judgement.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/vidovurodore/os/drepturi.h"

namespace vidovurodore {

struct CazDrepturi {
  const char* nume;
  std::function<std::string()> pregateste;  // the path to check
  bool fisier;
  std::string greseala;  // what the error holds; empty: accepted
};

// One case's verdict: accepted where `greseala` is empty, else refused with an error that holds it.
inline void VerificaVerdictul(const char* nume, const platforma::Poate<void>& r,
                              const std::string& greseala) {
  if (greseala.empty()) {
    EXPECT_TRUE(r) << nume << ": " << r.error().text();
  } else {
    ASSERT_FALSE(r) << nume;
    EXPECT_NE(r.error().text().find(greseala), std::string::npos)
        << nume << ": " << r.error().text();
  }
}

inline void VerificaCazurile(const std::vector<CazDrepturi>& cazuri) {
  for (const auto& c : cazuri) {
    const std::string cale = c.pregateste();
    VerificaVerdictul(c.nume, c.fisier ? VerificaFisierul(cale) : VerificaFolderul(cale),
                      c.greseala);
  }
}

}  // namespace vidovurodore
