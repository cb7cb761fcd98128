#pragma once
// The operating systems whose behaviour differs in the shell helpers. Helpers that branch on
// the system take it as a parameter (defaulting to the host) so every branch runs anywhere.
// Thread safety: safe (constants).

namespace qel {

// Capitalised so that the `linux` macro of GNU dialects cannot clash.
enum class Platform { Linux, MacOS, Windows, Other };

constexpr Platform host_platform() {
#if defined(_WIN32)
  return Platform::Windows;
#elif defined(__APPLE__)
  return Platform::MacOS;
#elif defined(__linux__)
  return Platform::Linux;
#else
  return Platform::Other;
#endif
}

}  // namespace qel
