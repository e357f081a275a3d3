// The end-to-end tests' fixed ports (5184 for the agent, 18765 for the update server) are also the
// benchmarks': every test program holds the lock that scripts/bench.sh takes, for as long as its
// tests run (listing them takes nothing). Compiled into each end-to-end program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

class LacatPorturi : public ::testing::Environment {
 public:
  void SetUp() override {
    fd_ = ::open("/tmp/vidovurodore-porturi.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd_, 0) << "open /tmp/vidovurodore-porturi.lock: " << std::strerror(errno);
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    ASSERT_EQ(r, 0) << "flock /tmp/vidovurodore-porturi.lock: " << std::strerror(errno);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

[[maybe_unused]] const auto* const kLacat = ::testing::AddGlobalTestEnvironment(new LacatPorturi);

}  // namespace
}  // namespace e2e
