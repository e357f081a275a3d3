// UTF-8 text turned into UTF-16LE piece by piece, as signed scripts are hashed.
#pragma once

#include <string>
#include <string_view>

namespace vidovurodore::authenticode {

// A script's text as osslsigncode hashes it: UTF-8 turned into UTF-16LE, each invalid byte
// becoming U+FFFD on its own. Fed in pieces: a character split between two pieces is decoded
// whole, as it would be in one piece.
class Utf16Le {
 public:
  // The UTF-16LE of `t` after what came before, up to a character that may go on in the next
  // piece; `ultima` ends the text.
  std::string adauga(std::string_view t, bool ultima);

 private:
  std::string rest_;
};

}  // namespace vidovurodore::authenticode
