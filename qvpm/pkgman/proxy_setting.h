// The user's "proxy" setting in the "_meta" section of the local repository
// (beside "parallel_downloads"): absent or empty connects directly; "system"
// takes the system's proxy configuration; "http://host:port" sends every
// transfer through that proxy (HTTPS by CONNECT).
#pragma once
#include "qvpm/fileman/http_proxy.h"
#include "qvpm/pkgman/repo.h"

namespace pkgman {

// The setting of the local repository. A value that is none of the above is
// reported once on the error stream and connects directly: a typo must not
// send the user's traffic somewhere unexpected.
fileman::ProxySetting ProxySettingOf(const Repository& local);

// Reads the setting and makes every transfer of the process use it. Called on
// the main thread at start-up, before any transfer.
void ApplyProxySetting(const Repository& local);

}  // namespace pkgman
