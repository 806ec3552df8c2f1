#include "qvpm/pkgman/proxy_setting.h"

#include "qvpm/u/console.h"

namespace pkgman {

fileman::ProxySetting ProxySettingOf(const Repository& local) {
  fileman::ProxySetting setting;
  const auto meta = local.packages.find("_meta");
  if (meta == local.packages.end()) {
    return setting;
  }
  const std::string value = meta->second->Value("proxy");
  if (!fileman::ParseProxySetting(value, setting)) {
    u::WriteErr("proxy = " + value +
                ": not \"system\" nor http://host:port; the setting is ignored and connections are direct\n");
  }
  return setting;
}

void ApplyProxySetting(const Repository& local) { fileman::UseProxySetting(ProxySettingOf(local)); }

}  // namespace pkgman
