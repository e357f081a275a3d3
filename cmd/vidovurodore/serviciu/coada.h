// A blocking queue between threads, optionally of bounded size, that can be closed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

namespace vidovurodore {

template <class T>
class Coada {
 public:
  explicit Coada(std::size_t locuri = std::numeric_limits<std::size_t>::max()) : locuri_(locuri) {}

  // Adds `v` unless the queue is full or closed; false when `v` was dropped.
  bool pune(T v) {
    {
      std::lock_guard l(mu_);
      if (inchisa_ || elemente_.size() >= locuri_) return false;
      elemente_.push_back(std::move(v));
    }
    cv_.notify_one();
    return true;
  }

  // The oldest element, waiting for one; nothing once the queue is closed and empty.
  std::optional<T> ia() {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return inchisa_ || !elemente_.empty(); });
    if (elemente_.empty()) return std::nullopt;
    T v = std::move(elemente_.front());
    elemente_.pop_front();
    return v;
  }

  // Ends the stream: what is queued can still be taken, nothing more is accepted.
  void inchide() {
    {
      std::lock_guard l(mu_);
      inchisa_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> elemente_;
  std::size_t locuri_;
  bool inchisa_ = false;
};

}  // namespace vidovurodore
