#include "engine/Storage/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Storage/DataFolder.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the player-facing log does
// not need the tag.
std::string ParseMessage(const std::exception& e) {
  std::string message = e.what();
  if (!message.empty() && message.front() == '[') {
    const size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

// Keeps a quoted piece of the file short enough for one log line.
std::string Excerpt(std::string text) {
  constexpr size_t kLimit = 40;
  if (text.size() > kLimit) {
    text.resize(kLimit - 3);
    text.append("...");
  }
  return text;
}

std::string JsonText(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only a key's value sits below the top level, so anything nested further is damage; the bound
// keeps the parser's own stack small however the file was made.
constexpr int kMaxDepth = 32;

// Reads the file token by token into key -> integer without building a document, so a value
// nested thousands deep is never walked recursively (neither to parse nor to describe it).
// A file that is not an object ends the read with `damage` set; a key whose value is not a 32-bit
// integer (or that is given twice) is named in `badKeys` and left out.
class SettingsReader final : public nlohmann::json_sax<Json> {
 public:
  std::map<std::string, int, std::less<>> Values;
  std::string Damage;
  std::string BadKeys;

  bool null() override { return Scalar("null", "null"); }
  bool boolean(bool v) override {
    return Scalar("boolean", std::string("a boolean (") + (v ? "true" : "false") + ")");
  }
  bool number_integer(number_integer_t v) override { return Integer(v); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<int>::max()))
      return Scalar("number", "an integer out of range (" + std::to_string(v) + ")");
    return Integer(static_cast<number_integer_t>(v));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return Scalar("number", "a fraction (" + Excerpt(text) + ")");
  }
  bool string(string_t& v) override {
    return Scalar("string", "text (" + Excerpt(JsonText(v)) + ")");
  }
  bool binary(binary_t&) override { return Scalar("binary data", "binary data"); }
  bool key(string_t& k) override {
    if (_depth == 1) _key = k;
    return true;
  }
  bool start_object(std::size_t) override { return Open("object", "an object"); }
  bool start_array(std::size_t) override { return Open("array", "an array"); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  // Also reached for numbers beyond double range (1e400), which the parser reports as errors.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (Damage.empty()) Damage = "not valid JSON: " + ParseMessage(e);
    return false;
  }

 private:
  bool WrongRoot(const char* type) {
    Damage = std::string("expected a JSON object from key to integer, found ") + type;
    return false;
  }
  bool Scalar(const char* type, const std::string& what) {
    if (_depth == 0) return WrongRoot(type);
    if (_depth == 1) Bad(what);
    return true;
  }
  bool Integer(number_integer_t v) {
    if (_depth == 0) return WrongRoot("number");
    if (_depth > 1) return true;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      return Scalar("number", "an integer out of range (" + std::to_string(v) + ")");
    // As with most JSON readers the last one holds, which is what a hand edit below meant.
    if (!Values.insert_or_assign(_key, static_cast<int>(v)).second) Bad("given more than once");
    return true;
  }
  bool Open(const char* type, const char* what) {
    if (_depth == 0 && std::string_view(type) != "object") return WrongRoot(type);
    if (_depth == 1) Bad(what);
    if (++_depth > kMaxDepth) {
      Damage = "values nested more than " + std::to_string(kMaxDepth) + " deep";
      return false;
    }
    return true;
  }
  bool Close() {
    --_depth;
    return true;
  }
  void Bad(const std::string& what) {
    if (!BadKeys.empty()) BadKeys += ", ";
    BadKeys += Excerpt(JsonText(_key)) + " is " + what;
  }

  int _depth = 0;
  std::string _key;
};

// settings.json.damaged-20250102T030405Z, with -2, -3... if that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = file.filename().string() + ".damaged-" + stamp;
  std::error_code ec;
  std::filesystem::path candidate = file.parent_path() / base;
  for (int n = 2; std::filesystem::exists(candidate, ec) && n < 1000; ++n)
    candidate = file.parent_path() / (base + "-" + std::to_string(n));
  return candidate;
}

std::string Serialise(const std::map<std::string, int, std::less<>>& values) {
  Json root = Json::object();
  for (const auto& [key, value] : values) root[key] = value;
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::filesystem::path& path, std::string& out, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    // ENOTDIR: part of the folder path is a file, so there is no settings file to lose.
    return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  }
  out.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder) : _folder(std::move(folder)) {}

SettingsStore& SettingsStore::Shared() {
  static SettingsStore shared;
  return shared;
}

std::filesystem::path SettingsStore::Folder() {
  if (_resolvedFolder.empty()) _resolvedFolder = _folder.empty() ? DataFolder::Path() : _folder;
  return _resolvedFolder;
}

std::filesystem::path SettingsStore::FilePath() {
  std::lock_guard lock(_mutex);
  return Folder() / kFileName;
}

void SettingsStore::EnsureLoaded() {
  if (_loaded) return;
  _loaded = true;
  try {
    Load();
  } catch (const std::exception& e) {
    // What the file holds is unknown, so it must not be saved over.
    _values.clear();
    _saveBlocked = true;
    _onDiskKnown = false;
    Log::Error(std::string("settings: could not load ") + Quoted(Folder() / kFileName) + ": " +
               e.what());
  }
}

void SettingsStore::Load() {
  _values.clear();
  _onDisk.clear();
  _onDiskKnown = true;
  _saveBlocked = false;
  const std::filesystem::path file = Folder() / kFileName;
  std::string text;
  int error = 0;
  switch (ReadWholeFile(file, text, error)) {
    case ReadResult::Missing:
      return;
    case ReadResult::Failed:
      _saveBlocked = true;
      _onDiskKnown = false;
      Log::Error("settings: cannot read " + Quoted(file) + ": " + ErrnoText(error) +
                 "; it is left as it is and settings will not be saved over it");
      return;
    case ReadResult::Ok:
      break;
  }

  auto keepAside = [&](bool move) -> std::string {
    const std::filesystem::path aside = AsideName(file);
    std::error_code ec;
    if (move) std::filesystem::rename(file, aside, ec);
    if (!move || ec) {
      ec.clear();
      std::filesystem::copy_file(file, aside, ec);
    }
    if (ec) {
      _saveBlocked = true;
      _onDiskKnown = false;
      return "it could not be kept aside (" + ec.message() +
             "), so settings will not be saved over it";
    }
    return "it was kept as " + Quoted(aside);
  };

  SettingsReader reader;
  if (text.empty()) {
    reader.Damage = "the file is empty";
  } else if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    // The parser stops at a NUL as at the end of the text: whatever follows would be lost unseen.
    reader.Damage = "a NUL byte at offset " + std::to_string(nul);
  } else {
    try {
      Json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const std::exception& e) {
      if (reader.Damage.empty()) reader.Damage = "not valid JSON: " + ParseMessage(e);
    }
  }
  if (!reader.Damage.empty()) {
    const std::string where = keepAside(true);
    Log::Error("settings: " + Quoted(file) + " is damaged (" + reader.Damage + "); " + where +
               " and settings start empty");
    return;
  }

  _values = std::move(reader.Values);
  _onDisk = _values;
  if (!reader.BadKeys.empty()) {
    const std::string where = keepAside(false);
    Log::Error("settings: " + Quoted(file) + ": ignored keys that are not 32-bit integers (" +
               reader.BadKeys + "); " + where + "; the other keys are kept");
    // With the original safe aside, rewrite the file without the bad keys so the next start
    // neither reports them again nor piles up copies.
    if (!_saveBlocked) WriteFile(Serialise(_values), _values);
  }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  return it == _values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  if (it != _values.end())
    it->second = value;
  else
    _values.emplace(std::string(key), value);
}

bool SettingsStore::HasKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  return _values.find(key) != _values.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
}

void SettingsStore::DeleteAll() {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  _values.clear();
}

void SettingsStore::Reload() {
  std::lock_guard lock(_mutex);
  _loaded = false;
  EnsureLoaded();
}

void SettingsStore::InjectSaveFaultForTesting(SaveFault fault) {
  std::lock_guard lock(_mutex);
  _fault = fault;
}

bool SettingsStore::Save() {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  _lastSaveError.clear();
  try {
    if (_saveBlocked)
      return SaveFailed("not saving over " + Quoted(Folder() / kFileName) +
                        ", which could not be read or kept aside");
    return WriteFile(Serialise(_values), _values);
  } catch (const std::exception& e) {
    return SaveFailed("could not save " + Quoted(Folder() / kFileName) + ": " + e.what());
  }
}

bool SettingsStore::SaveFailed(std::string message) {
  Log::Error("settings: " + message);
  _lastSaveError = std::move(message);
  return false;
}

bool SettingsStore::WriteFile(const std::string& text, const Values& values) {
  const std::filesystem::path folder = Folder();
  const std::filesystem::path file = folder / kFileName;
  const std::filesystem::path temp = folder / (std::string(kFileName) + ".tmp");
  const SaveFault fault = std::exchange(_fault, SaveFault::None);
  auto fail = [&](const std::string& step, int error) {
    ::unlink(temp.c_str());
    return SaveFailed("could not save " + Quoted(file) + ": " + step +
                      " failed: " + ErrnoText(error));
  };

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return SaveFailed("could not save " + Quoted(file) + ": cannot create the folder " +
                      Quoted(folder) + ": " + ec.message());

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("creating " + Quoted(temp), errno);
  const size_t size = fault == SaveFault::WhileWriting ? text.size() / 2 : text.size();
  if (!WriteAll(fd, text.data(), size) || fault == SaveFault::WhileWriting) {
    const int error = fault == SaveFault::WhileWriting ? ENOSPC : errno;
    ::close(fd);
    return fail("writing " + Quoted(temp), error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("flushing " + Quoted(temp), error);
  }
  if (::close(fd) != 0) return fail("closing " + Quoted(temp), errno);
  if (fault == SaveFault::BeforeRename) return fail("renaming " + Quoted(temp), EIO);
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("renaming " + Quoted(temp), errno);
  _onDisk = values;
  _onDiskKnown = true;

  // Without flushing the folder the rename itself may be lost in a power cut.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return SaveFailed("saved " + Quoted(file) +
                      " but could not open its folder to flush it: " + ErrnoText(errno));
  const int synced = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  // Some file systems cannot flush a folder at all; the rename is as durable as they allow.
  if (synced != 0 && error != EINVAL && error != ENOTSUP)
    return SaveFailed("saved " + Quoted(file) +
                      " but flushing its folder failed: " + ErrnoText(error));
  return true;
}

std::optional<int> SettingsStore::SavedInt(std::string_view key) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  if (!_onDiskKnown) return std::nullopt;
  const auto it = _onDisk.find(key);
  if (it == _onDisk.end()) return std::nullopt;
  return it->second;
}

std::string SettingsStore::LastSaveError() {
  std::lock_guard lock(_mutex);
  return _lastSaveError;
}

}  // namespace Engine
