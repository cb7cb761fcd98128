#pragma once
// Probes of the machine and its network. They answer false or nothing instead of failing.
// Thread safety: safe; isOnline reads the grouped settings, which must not change meanwhile.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "qel/shell/platform.h"

namespace qel::utilities {

// The machine's hardware address as six pairs of upper-case hexadecimal digits joined
// by ":", or nothing when no interface has a real one.
std::optional<std::string> getMACAddress();

using HardwareAddress = std::array<unsigned char, 6>;
// The rule getMACAddress applies to the interfaces' addresses, in the system's order:
// zero and group (multicast-bit) addresses are no machine's own; a globally assigned
// address is preferred over a locally assigned one.
std::optional<std::string> choose_hardware_address(const std::vector<HardwareAddress>& candidates);

// The root page of a well-known web site over plain HTTP within 15 seconds: any response
// gives true; no name resolution, no connection, an HTTP error status or the time-out
// give false. Other failures (a malformed `url`) throw. With the grouped setting
// Client_PretendIsOnline true, the answer is true without any traffic.
bool isOnline(const std::string& url = "http://example.com/");

// One echo request with a 64-byte payload, waiting up to 15 seconds for the reply, by
// the system's `ping` program. False when no reply came or ping cannot run.
bool ping(const std::string& address);
// The argument vector `ping` runs for the given system.
std::vector<std::string> ping_command(const std::string& address, Platform platform = host_platform());

}  // namespace qel::utilities
