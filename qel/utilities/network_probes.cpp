/*
 * Reads the machine's network interfaces and checks whether the network or a host can be reached.
 * interface_addresses gathers the six-byte hardware addresses of non-loopback interfaces, in the
 * system's order, and choose_hardware_address picks one and formats it. isOnline makes one HTTP
 * request unless the grouped setting forces true. ping builds a platform-specific argument vector
 * and runs the system's ping program.
 */
#include "qel/utilities/network_probes.h"

#include <algorithm>

#include "qel/settings/settings.h"
#include "qel/shell/process.h"
#include "qel/utilities/http_get.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <iphlpapi.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#if defined(__APPLE__)
#include <net/if_dl.h>
#else
#include <netpacket/packet.h>
#endif
#endif

namespace qel::utilities {

namespace {

// When the system call fails, the result is an empty list, not an error.
std::vector<HardwareAddress> interface_addresses() {
  std::vector<HardwareAddress> found;
#if defined(_WIN32)
  // GetAdaptersAddresses writes the size it needs into `size` when it returns
  // ERROR_BUFFER_OVERFLOW, so the loop grows the buffer from 16 KiB and retries until the list
  // fits.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result;
  do {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  } while (result == ERROR_BUFFER_OVERFLOW);
  if (result != NO_ERROR) return found;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    // HardwareAddress holds exactly six bytes, so an adapter whose physical address has another
    // length is skipped.
    if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || a->PhysicalAddressLength != 6) continue;
    HardwareAddress address;
    std::copy_n(a->PhysicalAddress, 6, address.begin());
    found.push_back(address);
  }
#else
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (auto* i = list; i; i = i->ifa_next) {
    // getifaddrs gives one entry per interface and address family; the family check below keeps
    // only the link-layer entry, which carries the hardware address.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
#if defined(__APPLE__)
    if (i->ifa_addr->sa_family != AF_LINK) continue;
    auto* link = reinterpret_cast<const sockaddr_dl*>(i->ifa_addr);
    if (link->sdl_alen != 6) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(LLADDR(link));
#else
    if (i->ifa_addr->sa_family != AF_PACKET) continue;
    auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (link->sll_halen != 6) continue;
    const auto* bytes = link->sll_addr;
#endif
    HardwareAddress address;
    std::copy_n(bytes, 6, address.begin());
    found.push_back(address);
  }
  freeifaddrs(list);
#endif
  return found;
}

// Each byte becomes two upper-case hex digits, high nibble first, joined by ':'. For example,
// {0x02,0xAB,0,0,0,0x01} gives "02:AB:00:00:00:01".
std::string format_address(const HardwareAddress& a) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (auto byte : a) {
    if (!text.empty()) text += ':';
    text += hex[byte >> 4];
    text += hex[byte & 0xF];
  }
  return text;
}

// The pretend switch belongs to the grouped settings; an empty context (none set up yet)
// leaves it off.
bool pretend_is_online_setting() { return Settings::Get("Client_PretendIsOnline") == true; }

}  // namespace

std::optional<std::string> choose_hardware_address(const std::vector<HardwareAddress>& candidates) {
  const HardwareAddress* local = nullptr;
  for (const auto& a : candidates) {
    bool zero = std::all_of(a.begin(), a.end(), [](unsigned char b) { return b == 0; });
    // In the first byte, bit 0x01 marks a group (multicast) address and bit 0x02 a locally
    // assigned one.
    if (zero || (a[0] & 0x01)) continue;
    // The first globally assigned candidate wins at once; otherwise the first locally assigned one
    // is kept. For example, {02:…, 00:1A:…} returns "00:1A:…".
    if (!(a[0] & 0x02)) return format_address(a);
    if (!local) local = &a;
  }
  if (!local) return std::nullopt;
  return format_address(*local);
}

std::optional<std::string> getMACAddress() { return choose_hardware_address(interface_addresses()); }

bool isOnline(const std::string& url) {
  if (pretend_is_online_setting()) return true;
  try {
    // The body is thrown away by the empty callback; only whether a response came matters.
    http_get({.url = url, .timeout_seconds = 15}, [](std::string_view) {});
    return true;
  } catch (const HttpError& e) {
    // An HttpError that reports unreachable gives false; any other HttpError goes on to the
    // caller.
    if (e.unreachable()) return false;
    throw;
  }
}

std::vector<std::string> ping_command(const std::string& address, Platform platform) {
  switch (platform) {
    // Windows' ping takes the count with -n, the wait in milliseconds with -w and the payload size
    // with -l.
    case Platform::Windows:
      return {"ping", "-n", "1", "-w", "15000", "-l", "64", address};
    case Platform::MacOS:
      return {"ping", "-c", "1", "-t", "15", "-s", "64", address};
    // Linux and Other fall through to the form after the switch, where -W gives the wait in
    // seconds; macOS uses -t instead.
    case Platform::Linux:
    case Platform::Other:
      break;
  }
  return {"ping", "-c", "1", "-W", "15", "-s", "64", address};
}

bool ping(const std::string& address) {
  // An address that starts with "-" would be read as an option of ping.
  if (address.empty() || address.front() == '-') return false;
  try {
    // Both streams are captured so that ping's output stays off the terminal; standard output is
    // read below on Windows.
    auto result = run_process({.argv = ping_command(address), .capture_stdout = true, .capture_stderr = true});
    if (result.status != 0) return false;
    // Windows' ping also ends with 0 when a router reports the host unreachable; only a
    // real reply carries "TTL=".
    return host_platform() != Platform::Windows || result.out.find("TTL=") != std::string::npos;
  } catch (const SpawnError&) {
    // A ping program that is missing or cannot start counts as no reply.
    return false;
  }
}

}  // namespace qel::utilities
