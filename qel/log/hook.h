#pragma once
// A callback slot that threads may set, clear and call at the same time.
// Thread safety: safe; a call runs a copy of the callback outside the lock, so the callback may
// itself log or replace the slot.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace qel {

template <class Signature>
class Hook {
 public:
  using Function = std::function<Signature>;

  // Empty, and initialised before any code runs (constant initialisation, wherever the
  // platform's mutex can be built at compile time: everywhere but MinGW): a hook that
  // another file's static initialiser sets is never reset afterwards.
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
  mutable std::mutex _lock;
  std::shared_ptr<const Function> _function;
};

}  // namespace qel
