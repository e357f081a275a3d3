// The table that both builds' tests of the folder and file checks run through.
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

inline void VerificaCazurile(const std::vector<CazDrepturi>& cazuri) {
  for (const auto& c : cazuri) {
    const std::string cale = c.pregateste();
    const auto r = c.fisier ? VerificaFisierul(cale) : VerificaFolderul(cale);
    if (c.greseala.empty()) {
      EXPECT_TRUE(r) << c.nume << ": " << r.error().text();
    } else {
      ASSERT_FALSE(r) << c.nume;
      EXPECT_NE(r.error().text().find(c.greseala), std::string::npos)
          << c.nume << ": " << r.error().text();
    }
  }
}

}  // namespace vidovurodore
