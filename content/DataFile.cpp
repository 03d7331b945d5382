/*
 * Reads the text and JSON files of a content folder under fixed limits and turns failures into
 * messages for the content report. ReadJsonFile joins the steps: ReadDataFile loads at most a set
 * number of bytes, then ParseJson checks the nesting, builds the tree through BoundedSax and
 * reports the first fault by line and column. ResolveInside stands apart and only turns a path
 * written in data into a real path below the root. The lower-level readers hand back a reason in
 * `why`, while the JSON functions write to the report themselves and return no value on failure.
 */
#include "content/DataFile.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "content/ContentLimits.h"

namespace Content {

namespace fs = std::filesystem;

namespace {

std::string LineColumn(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// Where the nesting first goes past the bound, or npos. Strings and notes are skipped so that a
// bracket inside them does not count; anything else malformed is left to the parser.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Ends on the closing quote, which the outer ++i then steps over. A backslash skips the
      // character after it, so an escaped quote does not end the string early.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      // An unclosed note hides the rest of the text, so there is no depth left to judge and the
      // parser reports the fault.
      if (end == std::string_view::npos) return std::string_view::npos;
      i = end + 1;
    } else if (c == '[' || c == '{') {
      // The outermost bracket is depth 1, so with a bound of 2 the text [[[ fails at offset 2, the
      // third bracket.
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

// Builds the value like the library's own parser, but keeps the first error's offset and text
// instead of throwing: an out-of-range number is then reported like any other fault.
class BoundedSax {
 public:
  using Json = nlohmann::json;
  // The false turns the library's exceptions off, so faults come back as a false return and
  // through parse_error below.
  explicit BoundedSax(Json& out) : _dom(out, false) {}

  bool null() { return Count() && _dom.null(); }
  bool boolean(bool v) { return Count() && _dom.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return Count() && _dom.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Count() && _dom.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return Count() && _dom.number_float(v, s);
  }
  bool string(Json::string_t& v) { return Count() && _dom.string(v); }
  bool binary(Json::binary_t& v) { return Count() && _dom.binary(v); }
  bool start_object(std::size_t n) { return Count() && _dom.start_object(n); }
  // Keys and closing brackets are not counted: {"a":[1,2]} counts four values, the object, the
  // list and the two numbers.
  bool key(Json::string_t& v) { return _dom.key(v); }
  bool end_object() { return _dom.end_object(); }
  bool start_array(std::size_t n) { return Count() && _dom.start_array(n); }
  bool end_array() { return _dom.end_array(); }
  // The false return stops the parse. The first fault is kept, since a later one would only be a
  // consequence of it.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    if (!_failed) {
      _failed = true;
      _position = position;
      _message = e.what();
    }
    return false;
  }

  bool Failed() const { return _failed; }
  bool TooManyValues() const { return _values > Limits::kJsonValues; }
  std::size_t Position() const { return _position; }
  // The library's text without its "[json.exception...]" tag and its own position.
  std::string Message() const {
    std::string m = _message;
    if (const std::size_t tag = m.find("] ");
        m.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
      m.erase(0, tag + 2);
    if (m.rfind("parse error at line", 0) == 0)
      if (const std::size_t colon = m.find(": "); colon != std::string::npos) m.erase(0, colon + 2);
    if (m.rfind("number overflow", 0) == 0) m += ", a number beyond the range of a double";
    return m;
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> _dom;
  // Values so far; past the bound the parse stops, so a file of a million tiny values cannot
  // become gigabytes of tree.
  bool Count() { return ++_values <= Limits::kJsonValues; }
  std::size_t _values = 0;
  bool _failed = false;
  std::size_t _position = 0;
  std::string _message;
};

}  // namespace

bool ReadDataFile(const fs::path& path, std::size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    why = "cannot be read (missing file?)";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = "is not a regular file";
    return false;
  }
  // Checked before the buffer is sized, so an oversized file costs no memory.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    why = "cannot be read: " + ec.message();
    return false;
  }
  const std::string bound = "at most " + std::to_string(maxBytes) + " bytes are read";
  if (size > maxBytes) {
    why = "is " + std::to_string(size) + " bytes; " + bound;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be read (no permission?)";
    return false;
  }
  // Read no further than the bound even if the file grows while it is read.
  out.resize(std::size_t(size) + 1);
  // Asking for one byte more than the size makes a normal read run into the end of the file, which
  // sets the fail and eof flags but not bad. Hence the length is taken from gcount and only bad()
  // counts as an error.
  in.read(out.data(), std::streamsize(out.size()));
  const std::size_t got = std::size_t(in.gcount());
  if (in.bad()) {
    why = "cannot be read: a read error";
    return false;
  }
  if (got > maxBytes) {
    why = "grew past " + std::to_string(maxBytes) + " bytes while it was read; " + bound;
    return false;
  }
  out.resize(got);
  return true;
}

std::optional<fs::path> ResolveInside(const fs::path& root, std::string_view relative,
                                      std::string& why) {
  if (relative.empty()) {
    why = "is empty";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < relative.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(relative[i]);
    if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02x", unsigned(c));
      why = std::string("holds the control character ") + code + " at character " +
            std::to_string(i + 1) + "; a path is plain text";
      return std::nullopt;
    }
  }
  const fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
    why = "is an absolute path; write it relative to the content folder";
    return std::nullopt;
  }
  std::error_code ec;
  // The root must exist for canonical to succeed. With its links resolved too, the comparison
  // below sets two real paths against each other.
  const fs::path base = fs::canonical(root, ec);
  if (ec) {
    why = "cannot be resolved: the content folder " + root.string() + " is not readable";
    return std::nullopt;
  }
  // Follows links and folds ".." in the part that exists but accepts a missing tail, so a missing
  // file passes here and is reported when it is read.
  const fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) {
    why = "cannot be resolved: " + ec.message();
    return std::nullopt;
  }
  // Inside means every component of the content folder is a prefix of the resolved path.
  auto b = base.begin();
  auto f = full.begin();
  // Comparing whole components, not text, keeps a sibling out: /data/content2 starts with the
  // letters of /data/content but differs in its last component.
  for (; b != base.end(); ++b, ++f)
    if (f == full.end() || *f != *b) {
      why = "leads outside the content folder (to " + full.string() + ")";
      return std::nullopt;
    }
  if (f == full.end()) {
    why = "names the content folder itself, not a file in it";
    return std::nullopt;
  }
  return full;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, const std::string& file,
                                        ContentReport& report) {
  if (const std::size_t at = TooDeepAt(text, Limits::kJsonDepth); at != std::string_view::npos) {
    report.Error(
        file, LineColumn(text, at),
        "nests lists and objects more than " + std::to_string(Limits::kJsonDepth) + " deep");
    return std::nullopt;
  }
  nlohmann::json value;
  BoundedSax sax(value);
  // The last two arguments reject text after the top value and let notes through.
  const bool ok =
      nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, true);
  // Has to come before the general failure check: running out of values stops the parse without a
  // parse_error call, so it would otherwise be reported as "cut short".
  if (sax.TooManyValues()) {
    report.Error(file, "",
                 "holds more than " + std::to_string(Limits::kJsonValues) +
                     " values (numbers, texts, lists and objects); no more are read");
    return std::nullopt;
  }
  // The library's position counts the characters read so far, so the offending one is at position
  // - 1. Zero is guarded because the subtraction would wrap around.
  if (!ok || sax.Failed()) {
    report.Error(file,
                 sax.Failed() ? LineColumn(text, sax.Position() ? sax.Position() - 1 : 0) : "",
                 "is not valid JSON: " + (sax.Failed() ? sax.Message() : std::string("cut short")));
    return std::nullopt;
  }
  return value;
}

std::optional<nlohmann::json> ReadJsonFile(const fs::path& root, const std::string& file,
                                           ContentReport& report) {
  std::string text;
  std::string why;
  if (!ReadDataFile(root / file, Limits::kJsonFileBytes, text, why)) {
    report.Error(file, "", why + " in " + root.string());
    return std::nullopt;
  }
  auto json = ParseJson(text, file, report);
  // An empty optional means ParseJson has already reported its error, so a second one is not
  // added.
  if (json && !json->is_object()) {
    report.Error(file, "", "must hold one object { ... } at the top");
    return std::nullopt;
  }
  return json;
}

// Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable, while a tab becomes \x09.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", unsigned(c));
      out += code;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace Content
