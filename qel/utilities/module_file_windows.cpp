// The module (program or DLL) whose code holds an address of ours.
#include "qel/utilities/module_file.h"

#include <windows.h>

#include <string>

namespace qel::utilities {

std::filesystem::path module_file() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&module_file), &module))
    return {};
  std::wstring name(32768, L'\0');
  DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
  if (length == 0 || length >= name.size()) return {};
  name.resize(length);
  return std::filesystem::path(name);
}

}  // namespace qel::utilities
