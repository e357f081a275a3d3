// The machine's identifier as the system gives it: present, one line, the same at every read.
// Windows keeps MachineGuid as a GUID of 36 characters; Linux's machine-id is 32 hexadecimal
// digits. Wine makes a MachineGuid of its own in every prefix.
#include "cmd/vidovurodore/os/identificator_masina.h"

#include <gtest/gtest.h>

namespace vidovurodore {
namespace {

TEST(IdentificatorMasina, CititDinSistem) {
  const std::string id = IdentificatorMasina();
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(id.size() == 36 || id.size() == 32) << id;
  EXPECT_EQ(id.find_first_of(" \t\r\n"), std::string::npos) << id;
  EXPECT_EQ(IdentificatorMasina(), id);
}

// The computer's name: present, no line break, the same at every read.
TEST(NumeCalculator, CititDinSistem) {
  const std::string nume = NumeCalculator();
  ASSERT_FALSE(nume.empty());
  EXPECT_EQ(nume.find_first_of("\r\n"), std::string::npos) << nume;
  EXPECT_EQ(NumeCalculator(), nume);
}

}  // namespace
}  // namespace vidovurodore
