// Strict standard base64.
#include "platforma/base64.h"

#include <gtest/gtest.h>

namespace platforma {
namespace {

TEST(Base64, VectoriiRfc4648) {
  const std::pair<const char*, const char*> vectori[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},  // the alphabet's last two letters
  };
  for (const auto& [clar, cod] : vectori) {
    EXPECT_EQ(CodeazaBase64(clar), cod);
    auto d = DecodeazaBase64(cod);
    ASSERT_TRUE(d) << cod;
    EXPECT_EQ(*d, clar);
  }
  const std::string binar("\x00\xff\xfe\x80", 4);
  EXPECT_EQ(*DecodeazaBase64(CodeazaBase64(binar)), binar);
}

TEST(Base64, Strict) {
  EXPECT_EQ(*DecodeazaBase64("Zm9v\r\nYmFy"), "foobar");
  for (const char* rau : {"Zg", "Zg=", "Zm9", "Zg==Zg==", "Zm9v=", "Z===", "Zh==", "Zm9=", "Zm-v",
                          "Zm_v", " Zm9v", "Zm9v ", "Zg=a", "===="}) {
    EXPECT_FALSE(DecodeazaBase64(rau)) << rau;
  }
}

}  // namespace
}  // namespace platforma
