// The owner of a POSIX file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace vidovurodore {

// A file descriptor, closed by its owner; -1 is none.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& alt) noexcept : fd_(std::exchange(alt.fd_, -1)) {}
  Fd& operator=(Fd&& alt) noexcept {
    if (this != &alt) {
      inchide();
      fd_ = std::exchange(alt.fd_, -1);
    }
    return *this;
  }
  ~Fd() { inchide(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void inchide() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace vidovurodore
