// The program's entry on Windows: the words arrive as UTF-16 and go on as UTF-8.
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/vidovurodore/intrare.h"
#include "platforma/text_windows.h"

namespace {

// The program writes UTF-8 (the operators' words print Romanian for a person). To a console it
// goes as UTF-16 through WriteConsoleW, so the console's code page is never changed and nothing is
// left to restore when the program is stopped midway (Ctrl+C). Pipes and files (scripts, the
// service) get the UTF-8 bytes as they are.
class IesireConsola final : public std::streambuf {
 public:
  explicit IesireConsola(HANDLE h) : h_(h) {}
  IesireConsola(const IesireConsola&) = delete;
  IesireConsola& operator=(const IesireConsola&) = delete;
  HANDLE h() const { return h_; }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    text_ += static_cast<char>(c);
    if (c == '\n') sync();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    if (text_.find('\n') != std::string::npos || text_.size() >= 4096) sync();
    return n;
  }
  // Writes up to the last whole UTF-8 sequence; a sequence cut between two writes waits for its
  // rest.
  int sync() override {
    std::size_t n = text_.size();
    std::size_t urmatori = 0;
    while (urmatori < 3 && urmatori < n &&
           (static_cast<unsigned char>(text_[n - 1 - urmatori]) & 0xC0) == 0x80) {
      ++urmatori;
    }
    if (urmatori < n) {
      const auto prim = static_cast<unsigned char>(text_[n - 1 - urmatori]);
      const std::size_t lungime = prim >= 0xF0 ? 4 : prim >= 0xE0 ? 3 : prim >= 0xC0 ? 2 : 1;
      if (lungime > urmatori + 1) n -= urmatori + 1;
    }
    const std::wstring w = platforma::Lat(std::string_view(text_.data(), n));
    for (std::size_t scris = 0; scris < w.size();) {
      DWORD acum = 0;
      const auto bucata = static_cast<DWORD>(std::min<std::size_t>(w.size() - scris, 8192));
      if (!WriteConsoleW(h_, w.data() + scris, bucata, &acum, nullptr) || acum == 0) break;
      scris += acum;
    }
    text_.erase(0, n);
    return 0;
  }

 private:
  HANDLE h_;
  std::string text_;
};

// `flux` goes through WriteConsoleW while the program runs, when its handle is a console.
class PeConsola {
 public:
  PeConsola(std::ostream& flux, DWORD care) : flux_(flux), iesire_(GetStdHandle(care)) {
    DWORD mod = 0;
    if (GetConsoleMode(iesire_.h(), &mod)) vechi_ = flux_.rdbuf(&iesire_);
  }
  ~PeConsola() {
    if (vechi_ == nullptr) return;
    flux_.flush();
    flux_.rdbuf(vechi_);
  }
  PeConsola(const PeConsola&) = delete;
  PeConsola& operator=(const PeConsola&) = delete;

 private:
  std::ostream& flux_;
  IesireConsola iesire_;
  std::streambuf* vechi_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Before anything else: a DLL loaded from here on (by name, at run time) comes from System32
  // only, never from beside the program or from the working folder. The static imports were
  // loaded before this line; what guards them is that nobody but the system account and
  // Administrators may write the folders the program runs from (checked before a guard starts,
  // and by the guard itself).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> cuvinte;
  for (int i = 1; i < argc; ++i) cuvinte.push_back(platforma::Ingust(argv[i]));
  const PeConsola iesire(std::cout, STD_OUTPUT_HANDLE);
  const PeConsola erori(std::cerr, STD_ERROR_HANDLE);
  const int cod = vidovurodore::Intrare(cuvinte, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return cod;
}
