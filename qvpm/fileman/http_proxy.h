// The user's proxy setting, which every transfer of the run honours. Direct
// connections unless the user asked otherwise: the environment's proxy
// variables are ignored then, so that a shell's setting meant for other tools
// never reroutes the package manager behind the user's back.
#pragma once
#include <string>
#include <string_view>

namespace fileman {

struct ProxySetting {
  enum class Kind { kDirect, kSystem, kNamed };
  Kind kind = Kind::kDirect;
  std::string host;  // kNamed: the proxy's host name or address (IPv6 without brackets)
  int port = 0;      // kNamed: 1..65535

  // "http://host:port" for kNamed, empty otherwise.
  std::string url() const;
};

// Reads the setting's value: empty (blanks only) is kDirect; "system" (any
// case) is kSystem; "http://host:port" with an optional trailing "/" is kNamed
// (host a name, an IPv4 address or a bracketed IPv6 address; port 1..65535).
// Anything else gives false and leaves `setting` direct.
[[nodiscard]] bool ParseProxySetting(std::string_view value, ProxySetting& setting);

// The setting every HttpGet of the process uses. Set once at start-up, before
// any transfer or download thread begins; read-only afterwards.
void UseProxySetting(const ProxySetting& setting);
const ProxySetting& CurrentProxySetting();

}  // namespace fileman
