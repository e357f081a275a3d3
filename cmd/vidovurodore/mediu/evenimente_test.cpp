// The text inserted into an event: nothing in it can be read as an insertion when it is shown.
#include "cmd/vidovurodore/mediu/evenimente.h"

#include <gtest/gtest.h>

namespace vidovurodore {
namespace {

TEST(Evenimente, ProcentulNuEsteOInserare) {
  const std::string zws = "\u200b";
  const struct {
    std::string text, inserat;
  } cazuri[] = {
      {"2.0.16 instalat", "2.0.16 instalat"},
      {"C:\\%%1\\a", "C:\\%" + zws + "%" + zws + "1\\a"},
      {"50% %1 %%4097", "50%" + zws + " %" + zws + "1 %" + zws + "%" + zws + "4097"},
      {"%", "%" + zws},
      {"", ""},
  };
  for (const auto& c : cazuri) {
    const std::string r = TextInserat(c.text);
    EXPECT_EQ(r, c.inserat) << c.text;
    // No "%" is followed by a digit, another "%" or the end of the text.
    for (std::size_t i = r.find('%'); i != std::string::npos; i = r.find('%', i + 1)) {
      EXPECT_EQ(r.compare(i + 1, zws.size(), zws), 0) << c.text;
    }
  }
}

}  // namespace
}  // namespace vidovurodore
