// On POSIX a secret file is owner-only from its creation on, whatever the process's umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platforma/fisier_atomic.h"
#include "tests/suport/director_temporar.h"

namespace platforma {
namespace {

TEST(ScrieSecretNou, DoarProprietarulOricareArFiUmask) {
  suport::DirectorTemporar d;
  const mode_t vechi = ::umask(0);
  auto r = ScrieSecretNou(d.sub("cheie.pem"), "secret");
  ::umask(vechi);
  ASSERT_TRUE(r) << r.error().text();
  struct stat st {};
  ASSERT_EQ(::stat(d.sub("cheie.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace platforma
