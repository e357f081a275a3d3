// Readers that never stop a writer, and the replace that waits a reader out, with real handles.
//
// Under Wine the replace by rename fails while any reader holds the old file, even one that
// shares delete, and Wine has no FileRenameInfoEx (the POSIX semantics of Windows 10 on NTFS):
// the fallback and the retry are what run here. On Windows the readers' sharing alone lets the
// rename through.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platforma/fisier_atomic.h"
#include "platforma/fisiere.h"
#include "platforma/text_windows.h"
#include "tests/suport/director_temporar.h"

namespace platforma {
namespace {

using namespace std::chrono_literals;

// A record of `n` copies of one letter: a reader that sees two letters saw a torn write.
std::string Inregistrare(char litera, std::size_t n = 4096) {
  return std::string(n, litera);
}

// Windows' polling, many times faster than the two reads a second of one window: every read
// sees a whole record, and the writer, which replaces the file a hundred times meanwhile, never
// fails. (A reader without any pause would starve it under Wine, where every open reader stops
// a rename; on Windows it would not.)
TEST(FisiereWindows, CititoriiNuOpresteScrierea) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieAtomic(cale, Inregistrare('a'), kMod644));
  std::atomic<int> citiri{0}, rupte{0};
  std::jthread cititor([&](std::stop_token gata) {
    for (; !gata.stop_requested(); std::this_thread::sleep_for(2ms)) {
      auto text = CitesteFisier(cale);
      ++citiri;
      if (!text) {
        ++rupte;
        continue;
      }
      if (text->size() != 4096 || text->find_first_not_of(text->front()) != std::string::npos) {
        ++rupte;
      }
    }
  });
  for (int i = 0; i < 100; ++i) {
    const auto r = ScrieAtomic(cale, Inregistrare(static_cast<char>('a' + i % 26)), kMod644);
    ASSERT_TRUE(r) << i << ": " << r.error().text();
  }
  cititor.request_stop();
  cititor.join();
  EXPECT_GT(citiri.load(), 0);
  EXPECT_EQ(rupte.load(), 0);
  EXPECT_EQ(*CitesteFisier(cale), Inregistrare('a' + 99 % 26));
}

// A holder that shares no delete (any user could open the file so, were it readable to them):
// waited out while it lets go within the patience, reported when it does not; the old file
// stays and no side file is left.
TEST(FisiereWindows, UnDetinatorFaraStergereEAsteptatApoiRaportat) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("stare.json");
  ASSERT_TRUE(ScrieAtomic(cale, "vechi", kMod644));
  const auto tine = [&] {
    return CreateFileW(Lat(cale).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };

  HANDLE scurt = tine();
  ASSERT_NE(scurt, INVALID_HANDLE_VALUE);
  std::jthread elibereaza([&] {
    std::this_thread::sleep_for(kRabdareInlocuire / 5);
    CloseHandle(scurt);
  });
  const auto r = ScrieAtomic(cale, "nou", kMod644);
  ASSERT_TRUE(r) << r.error().text();
  elibereaza.join();
  EXPECT_EQ(*CitesteFisier(cale), "nou");

  HANDLE lung = tine();
  ASSERT_NE(lung, INVALID_HANDLE_VALUE);
  const auto refuzat = ScrieAtomic(cale, "altul", kMod644);
  CloseHandle(lung);
  ASSERT_FALSE(refuzat);
  EXPECT_NE(refuzat.error().text().find(cale), std::string::npos) << refuzat.error().text();
  EXPECT_EQ(*CitesteFisier(cale), "nou");
  EXPECT_FALSE(Exista(CaleTemporara(cale)));
}

// The three modes of the program's streams, each sharing everything: "ab" appends where the
// file ends now, whoever wrote last; a missing file reads as missing; an open reader does not
// keep the file from being deleted.
TEST(FisiereWindows, ModurileDeschideriiImpartTotul) {
  suport::DirectorTemporar d;
  const std::string cale = d.sub("jurnal.partial");
  std::FILE* a = detaliu::Deschide(cale, "ab");
  std::FILE* b = detaliu::Deschide(cale, "ab");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::fputs("unu ", a);
  std::fflush(a);
  std::fputs("doi ", b);
  std::fflush(b);
  std::fputs("trei", a);
  std::fclose(a);
  std::fclose(b);
  EXPECT_EQ(*CitesteFisier(cale), "unu doi trei");

  std::FILE* w = detaliu::Deschide(cale, "wb");
  ASSERT_NE(w, nullptr);
  std::fputs("gol", w);
  std::fclose(w);
  EXPECT_EQ(*CitesteFisier(cale), "gol");

  std::FILE* r = detaliu::Deschide(cale, "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(DeleteFileW(Lat(cale).c_str())) << GetLastError();
  std::fclose(r);
  EXPECT_FALSE(Exista(cale));

  errno = 0;
  EXPECT_EQ(detaliu::Deschide(cale, "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  const auto lipsa = CitesteFisier(cale);
  ASSERT_FALSE(lipsa);
  EXPECT_EQ(lipsa.error().fel(), Fel::Negasit);
}

}  // namespace
}  // namespace platforma
