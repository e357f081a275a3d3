// A one-shot signal: raised once, stays raised; others wait on it with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vidovurodore {

class SemnalOprire {
 public:
  void ridica() {
    {
      std::lock_guard l(mu_);
      ridicat_ = true;
    }
    cv_.notify_all();
  }
  bool ridicat() const {
    std::lock_guard l(mu_);
    return ridicat_;
  }
  // True when raised before `pana`.
  template <class Ceas, class D>
  bool asteaptaPana(std::chrono::time_point<Ceas, D> pana) {
    std::unique_lock l(mu_);
    return cv_.wait_until(l, pana, [&] { return ridicat_; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool ridicat_ = false;
};

}  // namespace vidovurodore
