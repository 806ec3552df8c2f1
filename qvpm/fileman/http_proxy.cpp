#include "qvpm/fileman/http_proxy.h"

#include <cctype>

namespace fileman {
namespace {

ProxySetting& processSetting() {
  static ProxySetting setting;
  return setting;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool hostNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

// A host name or IPv4 address, or the inside of an IPv6 address's brackets.
bool validHost(std::string_view host, bool bracketed) {
  if (host.empty() || host.size() > 253) {
    return false;
  }
  for (const char c : host) {
    const bool ok = bracketed ? std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' : hostNameChar(c);
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool parsePort(std::string_view digits, int& port) {
  if (digits.empty() || digits.size() > 5) {
    return false;
  }
  int value = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  port = value;
  return value >= 1 && value <= 65535;
}

// "host:port" or "[v6]:port" after the scheme.
bool parseAuthority(std::string_view rest, ProxySetting& named) {
  const bool bracketed = rest.starts_with('[');
  const std::size_t close = bracketed ? rest.find(']') : std::string_view::npos;
  if (bracketed && (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')) {
    return false;
  }
  const std::size_t colon = bracketed ? close + 1 : rest.rfind(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  const std::string_view host = bracketed ? rest.substr(1, close - 1) : rest.substr(0, colon);
  if (!validHost(host, bracketed) || !parsePort(rest.substr(colon + 1), named.port)) {
    return false;
  }
  named.host = std::string(host);
  return true;
}

}  // namespace

std::string ProxySetting::url() const {
  if (kind != Kind::kNamed) {
    return {};
  }
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ParseProxySetting(std::string_view value, ProxySetting& setting) {
  setting = ProxySetting{};
  const std::string_view text = trimmed(value);
  if (text.empty()) {
    return true;
  }
  if (sameLetters(text, "system")) {
    setting.kind = ProxySetting::Kind::kSystem;
    return true;
  }
  constexpr std::string_view kScheme = "http://";
  if (text.size() <= kScheme.size() || !sameLetters(text.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  std::string_view rest = text.substr(kScheme.size());
  if (rest.ends_with('/')) {
    rest.remove_suffix(1);
  }
  ProxySetting named;
  named.kind = ProxySetting::Kind::kNamed;
  if (!parseAuthority(rest, named)) {
    return false;
  }
  setting = named;
  return true;
}

void UseProxySetting(const ProxySetting& setting) { processSetting() = setting; }

const ProxySetting& CurrentProxySetting() { return processSetting(); }

}  // namespace fileman
