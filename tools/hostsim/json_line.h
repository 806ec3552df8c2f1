// One JSON object built field by field, for the line-oriented output of the test
// tools (hostsim's log, boxwatch's answer, hostclient's results). Text is UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tooljson {

// `text` as a JSON string literal (quotes included); control characters escaped.
inline std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Bytes as lower-case hex, two digits per byte, no separators.
inline std::string Hex(const void* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

class Object {
 public:
  Object& text(std::string_view key, std::string_view value) { return raw(key, Quote(value)); }
  Object& number(std::string_view key, std::int64_t value) { return raw(key, std::to_string(value)); }
  Object& unsignedNumber(std::string_view key, std::uint64_t value) { return raw(key, std::to_string(value)); }
  Object& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
  Object& object(std::string_view key, const Object& value) { return raw(key, value.str()); }
  Object& array(std::string_view key, const std::vector<Object>& items) {
    std::string list = "[";
    for (const Object& item : items) {
      list += (list.size() > 1 ? "," : "") + item.str();
    }
    return raw(key, list + "]");
  }
  Object& texts(std::string_view key, const std::vector<std::string>& items) {
    std::string list = "[";
    for (const std::string& item : items) {
      list += (list.size() > 1 ? "," : "") + Quote(item);
    }
    return raw(key, list + "]");
  }
  // `json` must already be valid JSON.
  Object& raw(std::string_view key, std::string_view json) {
    body_ += body_.empty() ? "" : ",";
    body_ += Quote(key);
    body_ += ':';
    body_ += json;
    return *this;
  }
  std::string str() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

}  // namespace tooljson
