// Owners of Windows handles: kernel objects and the service control manager's.
#pragma once

#include <windows.h>

#include <utility>

namespace vidovurodore {

// A kernel handle, closed by its owner. A snapshot or a file that failed to open is
// INVALID_HANDLE_VALUE, other failed opens nullptr: neither is closed.
class Maner {
 public:
  Maner() = default;
  explicit Maner(HANDLE h) : h_(h) {}
  Maner(Maner&& alt) noexcept : h_(std::exchange(alt.h_, nullptr)) {}
  Maner& operator=(Maner&& alt) noexcept {
    if (this != &alt) {
      inchide();
      h_ = std::exchange(alt.h_, nullptr);
    }
    return *this;
  }
  ~Maner() { inchide(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return valid(); }
  void inchide() {
    if (valid()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// A handle of the service control manager or of a service, closed by its owner.
class ManerServiciu {
 public:
  ManerServiciu() = default;
  explicit ManerServiciu(SC_HANDLE h) : h_(h) {}
  ManerServiciu(ManerServiciu&& alt) noexcept : h_(std::exchange(alt.h_, nullptr)) {}
  ManerServiciu& operator=(ManerServiciu&& alt) noexcept {
    if (this != &alt) {
      if (h_ != nullptr) CloseServiceHandle(h_);
      h_ = std::exchange(alt.h_, nullptr);
    }
    return *this;
  }
  ~ManerServiciu() {
    if (h_ != nullptr) CloseServiceHandle(h_);
  }
  SC_HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  SC_HANDLE h_ = nullptr;
};

}  // namespace vidovurodore
