// The data folder's path and the two validation patterns.
#include "actualizare/inregistrari.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "actualizare/tipare.h"
#include "platforma/fisiere.h"
#include "tests/suport/variabila_mediu.h"

namespace actualizare {
namespace {

// `cale` with '/' written as this platform's separator.
std::string Sep(std::string cale) {
  for (char& c : cale) {
    if (c == '/') c = char(platforma::fs::path::preferred_separator);
  }
  return cale;
}

TEST(Director, DinProgramFiles) {
  // Unset or empty, the program-files folder is Windows' own; the POSIX build's stand-in is /opt.
  const std::string implicit = Sep("/") == "/" ? "/opt/Tolvane Zaruvid/vidovurodore"
                                               : "C:\\Program Files\\Tolvane Zaruvid\\vidovurodore";
  const std::pair<std::optional<std::string>, std::string> cazuri[] = {
      {std::nullopt, implicit},
      {"", implicit},
      {Sep("/srv/Aplicații"), Sep("/srv/Aplicații/Tolvane Zaruvid/vidovurodore")},
      {Sep("/srv/Aplicații/"), Sep("/srv/Aplicații/Tolvane Zaruvid/vidovurodore")},
      {Sep("/srv/Aplicații//"), Sep("/srv/Aplicații/Tolvane Zaruvid/vidovurodore")},
  };
  for (const auto& [programFiles, dir] : cazuri) {
    SCOPED_TRACE(programFiles.value_or("(lipsă)"));
    const suport::VariabilaTemporara v("ProgramFiles", programFiles);
    EXPECT_EQ(DirectorImplicit(), dir);
    EXPECT_EQ(DirectorDin(programFiles.value_or("")), dir);
    EXPECT_EQ(CaleStareImplicita(), dir + Sep("/stare.json"));
  }
}

TEST(Tipare, Versiune) {
  for (const char* bun : {"2.0.15", "02.0.15", "0.0.0", "123456789012345678901234.1.1"}) {
    EXPECT_TRUE(reVersiune.potriveste(bun)) << bun;
  }
  for (const char* rau : {"2.0", "2.0.15.1", "v2.0.15", " 2.0.15", "2.0.15\n", "", "2..15",
                          "2.0.15 ", "-2.0.15", "+2.0.15", "2.0.1a", "٢.0.15"}) {
    EXPECT_FALSE(reVersiune.potriveste(rau)) << rau;
  }
}

TEST(Tipare, Sha256) {
  EXPECT_TRUE(reSHA256.potriveste(std::string(64, 'f')));
  EXPECT_TRUE(
      reSHA256.potriveste("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  for (const std::string& rau : {std::string(64, 'F'), std::string(63, 'a'), std::string(65, 'a'),
                                 std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(reSHA256.potriveste(rau)) << rau;
  }
}

}  // namespace
}  // namespace actualizare
