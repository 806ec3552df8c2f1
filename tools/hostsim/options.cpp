/*
 * Parses the command line through two lookup tables, one for flags and one for options with a
 * value. ParseOptions walks the arguments once, and the setter it finds writes into the Options
 * field, for valued options through a member pointer. The first unknown name, missing value or
 * rejected value ends parsing with an error text and no options, so a caller never gets a
 * half-filled set.
 */
#include "tools/hostsim/options.h"

#include <cerrno>
#include <cwchar>
#include <functional>
#include <map>

namespace hostsim {

const wchar_t kUsage[] =
    L"usage: hostsim [--log FILE] [--answer-command N] [--answer-copydata N] [--reply-delay-ms N]\n"
    L"               [--varnix-path DIR] [--varnix-ini FILE] [--no-env] [--run \"COMMAND\"]\n"
    L"               [--exit-with-child] [--plugin DLL] [--unload-after-ms N] [--exit-after-ms N]\n"
    L"               [--stdin-control] [--title TEXT] [host arguments...]\n";

namespace {

std::optional<std::int64_t> ParseInteger(const std::wstring& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it, so an older error would look like a bad
  // number.
  errno = 0;
  // Base 0 lets the prefix choose: "0x10" is 16 and "010" is 8. Parsing must reach the end of the
  // text, so "12ms" is rejected.
  const long long value = std::wcstoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != L'\0') {
    return std::nullopt;
  }
  return value;
}

using ValueSetter = std::function<bool(Options&, const std::wstring&)>;
using FlagSetter = std::function<void(Options&)>;

ValueSetter IntegerInto(std::int64_t Options::*field) {
  return [field](Options& o, const std::wstring& v) {
    const auto n = ParseInteger(v);
    if (n) {
      o.*field = *n;
    }
    return n.has_value();
  };
}

ValueSetter MillisecondsInto(int Options::*field) {
  return [field](Options& o, const std::wstring& v) {
    const auto n = ParseInteger(v);
    // The upper bound is the largest 32-bit int. Refusing negatives keeps -1 free to mean "not
    // given" for the unload and exit delays.
    if (n && *n >= 0 && *n <= 0x7FFFFFFF) {
      o.*field = static_cast<int>(*n);
      return true;
    }
    return false;
  };
}

ValueSetter TextInto(std::wstring Options::*field) {
  return [field](Options& o, const std::wstring& v) {
    o.*field = v;
    return true;
  };
}

const std::map<std::wstring, ValueSetter>& ValueOptions() {
  // Built on the first call and then reused. Returning a reference matters, since ParseOptions
  // compares find() and end() from separate calls.
  static const std::map<std::wstring, ValueSetter> table = {
      {L"--log", TextInto(&Options::logPath)},
      {L"--answer-command", IntegerInto(&Options::commandAnswer)},
      {L"--answer-copydata", IntegerInto(&Options::copyDataAnswer)},
      {L"--reply-delay-ms", MillisecondsInto(&Options::replyDelayMs)},
      {L"--varnix-path", TextInto(&Options::varnixPath)},
      {L"--varnix-ini", TextInto(&Options::varnixIni)},
      {L"--run", TextInto(&Options::runCommand)},
      {L"--plugin", TextInto(&Options::pluginPath)},
      {L"--unload-after-ms", MillisecondsInto(&Options::unloadAfterMs)},
      {L"--exit-after-ms", MillisecondsInto(&Options::exitAfterMs)},
      {L"--title", TextInto(&Options::title)},
  };
  return table;
}

const std::map<std::wstring, FlagSetter>& FlagOptions() {
  static const std::map<std::wstring, FlagSetter> table = {
      {L"--no-env", [](Options& o) { o.noEnv = true; }},
      {L"--exit-with-child", [](Options& o) { o.exitWithChild = true; }},
      {L"--stdin-control", [](Options& o) { o.stdinControl = true; }},
  };
  return table;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::wstring>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    // rfind with position 0 tests the start only. "/S=1" and also "-x" are therefore kept as host
    // arguments, in their order.
    if (arg.rfind(L"--", 0) != 0) {
      options.hostArgs.push_back(arg);
      continue;
    }
    if (const auto flag = FlagOptions().find(arg); flag != FlagOptions().end()) {
      flag->second(options);
      continue;
    }
    const auto valued = ValueOptions().find(arg);
    if (valued == ValueOptions().end()) {
      return {std::nullopt, L"unknown option " + arg};
    }
    if (i + 1 >= args.size()) {
      return {std::nullopt, L"option " + arg + L" needs a value"};
    }
    // Steps onto the value and takes it whatever it looks like: "--title --run" sets the title to
    // "--run". An option given twice keeps its last value.
    if (!valued->second(options, args[++i])) {
      return {std::nullopt, L"bad value for " + arg + L": " + args[i]};
    }
  }
  return {std::move(options), {}};
}

}  // namespace hostsim
