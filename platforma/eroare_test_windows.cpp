// Windows error texts: every one comes from the system's message table through EroareWindows, in
// UTF-8, whatever the machine's code page; the standard library's own text is not used for them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "platforma/eroare_windows.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/suport/director_temporar.h"

namespace platforma {
namespace {

// The system's own message for `cod`, as FormatMessageW gives it, in UTF-8.
std::string MesajulSistemului(DWORD cod) {
  wchar_t buf[1024];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, cod,
                           0, buf, 1024, nullptr);
  while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
  return Ingust(std::wstring_view(buf, n));
}

TEST(EroareWindows, TextulSistemuluiInUtf8) {
  struct Caz {
    DWORD cod;
    Fel fel;
  };
  for (const Caz c :
       {Caz{ERROR_FILE_NOT_FOUND, Fel::Negasit}, Caz{ERROR_PATH_NOT_FOUND, Fel::Negasit},
        Caz{ERROR_ACCESS_DENIED, Fel::Permisiune},
        Caz{ERROR_SERVICE_MARKED_FOR_DELETE, Fel::Oarecare}}) {
    const Eroare e = EroareWindows(c.cod);
    EXPECT_EQ(e.text(), MesajulSistemului(c.cod)) << c.cod;
    EXPECT_FALSE(e.text().empty());
    EXPECT_EQ(e.fel(), c.fel) << c.cod;
  }
  // A code without a message still says which it is.
  EXPECT_EQ(EroareWindows(0x2EFD1234).text(), "eroarea Windows 0x2EFD1234");
}

TEST(EroareWindows, EroriDeFisierCuTextulSistemului) {
  // A Windows code, as the file operations and the standard library report them.
  const Eroare e =
      EroareFisier("rename a", "b", std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  EXPECT_EQ(e.text(), "rename a b: " + MesajulSistemului(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(e.este(Fel::Permisiune));
  ASSERT_NE(e.interior(), nullptr);

  suport::DirectorTemporar d;
  const auto r = Redenumeste(d.sub("lipsă"), d.sub("alta"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "rename " + d.sub("lipsă") + " " + d.sub("alta") + ": " +
                                  MesajulSistemului(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(r.error().este(Fel::Negasit));

  // A C library error number keeps the library's text.
  const std::error_code errnoCod(ENOENT, std::generic_category());
  EXPECT_EQ(EroareFisier("open", "x", errnoCod).text(), "open x: " + errnoCod.message());
}

}  // namespace
}  // namespace platforma
