/*
 * Reads and edits catalogue text line by line, without building a model of it.
 * ForEachCatalogueLine tells each line's kind and section, and the other functions pass it a
 * callback that collects values, or copies, drops and adds lines. Copied lines are the raw ones,
 * so comments, spacing and a "\r" survive, but each gets a "\n", also a last line that had none.
 * Every rewrite returns a new string and leaves its input alone.
 */
#include "tools/qvrepo/catalogue_keys.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "qvpm/uini/helpers.h"
#include "qvpm/uini/sink.h"

namespace qvrepo {
namespace {

// The lines of `text` without their line ends; no empty line after a last "\n".
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The text "a\n\nb" gives "a", "" and "b". Without a further newline, substr takes all that is
  // left and the remaining text is emptied, which ends the loop.
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    lines.push_back(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  }
  return lines;
}

std::string_view withoutCr(std::string_view raw) { return raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw; }

}  // namespace

void ForEachCatalogueLine(std::string_view text,
                          const std::function<void(std::string_view raw, const CatalogueLine& line)>& visit) {
  std::string section;
  bool inMultiLine = false;
  for (const std::string_view raw : splitLines(text)) {
    // The "\r" is dropped only for telling what the line is; the visitor still gets it in the raw
    // line.
    const std::string_view trimmed = uini::TrimSpace(withoutCr(raw));
    CatalogueLine line;
    if (inMultiLine) {
      // Inside a multi-line value only the closing marker counts, so text such as "[x]" or "sha1 =
      // y" in it neither changes the section nor passes for a key.
      inMultiLine = trimmed != uini::kMultiLineMarker;
    } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
      const std::size_t equals = trimmed.find('=');
      // A line with "=" is never a header: "[a=b]" becomes the key "[a" with the value "b]". "[]"
      // is a header with an empty name.
      if (equals == std::string_view::npos && trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        section = trimmed.substr(1, trimmed.size() - 2);
        line.kind = CatalogueLine::Kind::Header;
      } else if (equals != std::string_view::npos) {
        // The first "=" splits the line, so "name = a=b" gives the key "name" and the value "a=b".
        const std::string_view value = uini::TrimSpace(trimmed.substr(equals + 1));
        inMultiLine = value == uini::kMultiLineMarker;
        if (!inMultiLine) {
          line = {CatalogueLine::Kind::Key, {}, uini::TrimSpace(trimmed.substr(0, equals)), value};
        }
      }
    }
    // This view points into the local string that the next header overwrites, so a visitor must
    // copy the section to keep it. Key and value point into the caller's text and last as long as
    // that does.
    line.section = section;
    visit(raw, line);
  }
}

u::StringList CataloguePartNames(std::string_view catalogue) {
  u::StringList names;
  ForEachCatalogueLine(catalogue, [&](std::string_view, const CatalogueLine& line) {
    // A name shared by several parts is listed once, at the place where it first occurs.
    if (line.kind == CatalogueLine::Kind::Key && line.section != "_icons" && line.key == "sha1" &&
        !line.value.empty() && u::IndexOf(names, std::string(line.value)) < 0) {
      names.emplace_back(line.value);
    }
  });
  return names;
}

std::string WithIconsDigest(std::string_view catalogue, const std::string& sha1) {
  std::string out;
  bool placed = false;
  ForEachCatalogueLine(catalogue, [&](std::string_view raw, const CatalogueLine& line) {
    // Dropping the old line loses nothing: a key in this section comes after its header, where the
    // new digest has already been written.
    if (line.kind == CatalogueLine::Kind::Key && line.section == "_icons" && line.key == "sha1") {
      return;  // replaced by the line written under the header
    }
    out.append(raw).push_back('\n');
    if (line.kind == CatalogueLine::Kind::Header && line.section == "_icons") {
      out += "sha1 = " + sha1 + "\n";
      placed = true;
    }
  });
  // Cuts the newlines at the end down to one, so that a section added below is set off by a single
  // blank line.
  while (out.ends_with("\n\n")) {
    out.pop_back();
  }
  if (!placed) {
    out += "\n[_icons]\nsha1 = " + sha1 + "\n";
  }
  return out;
}

namespace {

// The catalogue without its lines of `keys` and with the lines `linesOf`
// gives after every "sha1 = <name>" line.
std::string withLinesAfterSha1(std::string_view catalogue, std::initializer_list<std::string_view> keys,
                               const std::function<std::string(const std::string&)>& linesOf) {
  std::string out;
  ForEachCatalogueLine(catalogue, [&](std::string_view raw, const CatalogueLine& line) {
    const bool key = line.kind == CatalogueLine::Kind::Key;
    // This holds in every section, also where linesOf knows nothing of the name, so no outdated
    // value stays beside a "sha1".
    if (key && std::find(keys.begin(), keys.end(), line.key) != keys.end()) {
      return;  // a value of an earlier publication, written anew below
    }
    out.append(raw).push_back('\n');
    // The section is not asked for, so the icon database's "sha1" gets its lines too.
    if (key && line.key == "sha1") {
      out += linesOf(std::string(line.value));
    }
  });
  return out;
}

}  // namespace

std::string WithSha256(std::string_view catalogue, const std::map<std::string, std::string>& sha256BySha1) {
  return withLinesAfterSha1(catalogue, {"sha256"}, [&](const std::string& sha1) {
    const auto found = sha256BySha1.find(sha1);
    return found == sha256BySha1.end() ? std::string() : "sha256 = " + found->second + "\n";
  });
}

std::string WithArchiveFacts(std::string_view catalogue, const std::map<std::string, ArchiveFacts>& factsBySha1) {
  return withLinesAfterSha1(catalogue, {"sha256", "bytes"}, [&](const std::string& sha1) {
    const auto found = factsBySha1.find(sha1);
    if (found == factsBySha1.end()) {
      return std::string();
    }
    return "sha256 = " + found->second.sha256 + "\nbytes = " + std::to_string(found->second.bytes) + "\n";
  });
}

std::string WithSerial(std::string_view catalogue, std::uint64_t serial) {
  const std::string serialLine = "serial = " + std::to_string(serial) + "\n";
  // Two passes are needed because the last "_meta" header is known only once the whole text has
  // been seen. Both must count every line, whatever its kind, or the index would point elsewhere
  // in the second pass.
  std::size_t lastMeta = 0, index = 0;
  bool hasMeta = false;
  ForEachCatalogueLine(catalogue, [&](std::string_view, const CatalogueLine& line) {
    if (line.kind == CatalogueLine::Kind::Header && line.section == "_meta") {
      lastMeta = index;
      hasMeta = true;
    }
    ++index;
  });
  std::string out;
  index = 0;
  ForEachCatalogueLine(catalogue, [&](std::string_view raw, const CatalogueLine& line) {
    const bool oldSerial = line.kind == CatalogueLine::Kind::Key && line.section == "_meta" && line.key == "serial";
    if (!oldSerial) {
      out.append(raw).push_back('\n');
    }
    // Index 0 is also a valid place for the header, so hasMeta tells "first line" from "none".
    if (hasMeta && index == lastMeta) {
      out += serialLine;
    }
    ++index;
  });
  if (!hasMeta) {
    // A blank line goes before the new section unless there is one already or the output is empty:
    // "a\n" with serial 7 becomes "a\n\n[_meta]\nserial = 7\n".
    out += (out.empty() || out.ends_with("\n\n") ? "" : "\n") + std::string("[_meta]\n") + serialLine;
  }
  return out;
}

std::uint64_t NextSerial(std::optional<std::uint64_t> previous, std::int64_t unixSeconds) {
  using namespace std::chrono;
  const sys_seconds time{seconds(unixSeconds)};
  // floor rounds down for times before 1970 as well, so the time of day left over is never
  // negative.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  const auto number = [](auto value, std::uint64_t scale) { return static_cast<std::uint64_t>(value) * scale; };
  std::uint64_t serial = 0;
  // Outside these years the serial stays 0, and the result is previous + 1, or 0 without a
  // previous one. The upper limit keeps the number at 14 digits.
  if (date.year() >= year(1970) && date.year() <= year(9999)) {
    // Each scale leaves two digits for every smaller field: 61 seconds give 19700101000101.
    serial = number(int(date.year()), 10000000000ULL) + number(unsigned(date.month()), 100000000ULL) +
             number(unsigned(date.day()), 1000000ULL) + number(clock.hours().count(), 10000ULL) +
             number(clock.minutes().count(), 100ULL) + number(clock.seconds().count(), 1ULL);
  }
  // An equal previous serial counts too, so a second publication at that moment gets
  // 19700101000102. After such a step the number need not be a real time: one ending in 59 becomes
  // one ending in 60.
  return previous && *previous >= serial ? *previous + 1 : serial;
}

}  // namespace qvrepo
