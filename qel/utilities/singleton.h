#pragma once
// One instance per class family. A class is made a singleton by deriving from
// Singleton<itself>; it and the classes derived from it share one registry key, so
// whichever of them is constructed first is the instance all of them get.
//
//   class Log : public Singleton<Log> { ... };
//   Log& log = Log::Instance(args...);               // constructs a Log on first use
//   Log& same = Log::Instance<FileLog>(other...);    // a FileLog only if none exists yet
// Thread safety: safe; the registry is locked, so each class is constructed once.

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace qel::utilities {

namespace singleton_registry {
// The instance under `key`, made by `make` when there is none yet. One registry serves
// every singleton class and lives as long as the program; an instance is never dropped.
void* find_or_make(std::type_index key, const std::function<std::shared_ptr<void>()>& make);
}  // namespace singleton_registry

template <class Key>
class Singleton {
 public:
  // Later calls ignore their arguments and return the stored instance.
  template <class Made = Key, class... Args>
  static Key& Instance(Args&&... args) {
    static_assert(std::is_base_of_v<Key, Made>, "a singleton family holds only classes derived from its root");
    void* stored = singleton_registry::find_or_make(typeid(Key), [&]() -> std::shared_ptr<void> {
      std::shared_ptr<Key> made = std::make_shared<Made>(std::forward<Args>(args)...);
      return made;
    });
    return *static_cast<Key*>(stored);
  }

 protected:
  Singleton() = default;
};

}  // namespace qel::utilities
