#pragma once
// A callback slot that threads may set, clear and call at the same time.
// Thread safety: safe; a call runs a copy of the callback outside the lock, so the callback may
// itself log or replace the slot.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qel {

template <class Signature>
class Hook {
 public:
  using Function = std::function<Signature>;

  // Empty, and initialised before any code runs (constant initialisation on every platform):
  // a hook that another file's static initialiser sets is never reset afterwards.
  constexpr Hook() noexcept = default;
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  Hook& operator=(Function function) {
    std::shared_ptr<const Function> replacement;
    if (function) replacement = std::make_shared<const Function>(std::move(function));
    std::lock_guard guard(_lock);
    _function.swap(replacement);
    return *this;
  }
  Hook& operator=(std::nullptr_t) { return *this = Function(); }

  // The callback as it is now, or nothing.
  std::shared_ptr<const Function> get() const {
    std::lock_guard guard(_lock);
    return _function;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  // Held only to copy or swap a pointer. Unlike std::mutex, which MinGW cannot build at
  // compile time, a flag is constant-initialised everywhere.
  class SpinLock {
   public:
    void lock() noexcept {
      while (_taken.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() noexcept { _taken.clear(std::memory_order_release); }

   private:
    std::atomic_flag _taken;
  };

  mutable SpinLock _lock;
  std::shared_ptr<const Function> _function;
};

}  // namespace qel
