#include "qel/utilities/singleton.h"

#include <map>
#include <mutex>

namespace qel::utilities::singleton_registry {

void* find_or_make(std::type_index key, const std::function<std::shared_ptr<void>()>& make) {
  // Never destroyed: instances stay usable from other objects' destructors at exit.
  static auto* instances = new std::map<std::type_index, std::shared_ptr<void>>;
  // Recursive, because a constructor may itself ask for another singleton.
  static std::recursive_mutex lock;
  std::lock_guard guard(lock);
  auto it = instances->find(key);
  if (it == instances->end()) it = instances->emplace(key, make()).first;
  return it->second.get();
}

}  // namespace qel::utilities::singleton_registry
